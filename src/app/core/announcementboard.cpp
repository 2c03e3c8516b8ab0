/*
 * Keeps the announcement list, its tint and the texts of two bars, and reports changes by signals.
 * ShowAnnouncement builds the shown text, filters out repeats and hands a new one to SetBar and
 * AddAnnouncement. Each value is stored before the signal that reports it, so a slot reads the new
 * state.
 */
#include "app/core/announcementboard.h"

#include "model/racemodel.h"

AnnouncementBoard::AnnouncementBoard(RaceModel& model, QObject* parent) : QObject(parent), model_(model) {}

void AnnouncementBoard::AddAnnouncement(const QString& text)
{
    lastAdded_ = Clock();
    lines_.prepend(text);
    emit lineAdded(text);
    tinted_ = true;
    emit tintChanged(true);
}

void AnnouncementBoard::SetBar(const QString& text, bool visible)
{
    if (text == barText_ && visible == barVisible_)
        return;
    barText_ = text;
    barVisible_ = visible;
    emit barChanged(barText_, barVisible_);
}

void AnnouncementBoard::ShowAnnouncement(const QString& message, double timestamp)
{
    if (message.isEmpty()) {
        SetBar(QString(), false);
        if (!mapBarText_.isEmpty()) {
            mapBarText_.clear();
            emit mapBarChanged(mapBarText_);
        }
        return;
    }
    const QString shown = RaceControlText(message, timestamp, model_.CurrentSession.TimeOfDayOffsetHours);
    // With "14:05:09 - Pit open" in the bar, a bare "Pit open" is a repeat: the bar keeps its
    // timed text and the list gets no second line.
    if (RepeatsBarText(barText_, shown)) {
        SetBar(barText_, true);
        return;
    }
    // Tested apart from the main bar, since ShowProgress changes that one alone and the two texts
    // can differ.
    if (!RepeatsBarText(mapBarText_, shown)) {
        mapBarText_ = shown;
        emit mapBarChanged(mapBarText_);
    }
    SetBar(shown, true);
    AddAnnouncement(shown);
}

void AnnouncementBoard::ShowBarText(const QString& text)
{
    SetBar(text, !text.isEmpty());
    if (mapBarText_ != text) {
        mapBarText_ = text;
        emit mapBarChanged(mapBarText_);
    }
}

void AnnouncementBoard::Clear()
{
    lines_.clear();
    emit cleared();
}

bool AnnouncementBoard::FadeIfDue()
{
    if (!tinted_ || !TintHasFaded(lastAdded_, Clock()))
        return false;
    tinted_ = false;
    emit tintChanged(false);
    return true;
}
