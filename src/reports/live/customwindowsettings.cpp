// The custom window's settings sections, its look commands, its docking and its link to the track
// map.

#include "reports/live/customwindow.h"

#include "model/racemodel.h"
#include "reports/live/core/customclocksetup.h"
#include "shared/inifile.h"
#include "ui/dialogs.h"
#include "ui/formsettings.h"
#include "ui/menuchecks.h"
#include "ui/pickdialogs.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>

namespace {

// SetDefaultClock writes this section, and LoadSettings falls back to it for a window that has no
// section of its own.
const QString kClockDefaultSection = QStringLiteral("Clock");

// These kinds run towards a target that is asked for at setup and not saved, so SaveSettings
// erases the window's section for them. PromptClockSetUp switches on the same three kinds; keep
// the two lists in step.
bool KeepsNoSection(ClockKind kind)
{
    return kind == ClockKind::CountdownTo || kind == ClockKind::CountDownFrom || kind == ClockKind::PenaltyClock;
}

// Stages count from 0 in the keys, so the first stage's time is under "Stage_0_Time", while the
// prompts of SetNumberofStages number them from 1.
QString StageKey(qsizetype i, const char* what)
{
    return QStringLiteral("Stage_") + QString::number(i) + QLatin1Char('_') + QLatin1String(what);
}

} // namespace

// --- Settings ------------------------------------------------------------------------------------

void TfrmCustomWindow::TakeTag(const QString& section)
{
    // Takes the digits after the last underscore, at the very end of the name: "Clock_12" gives
    // 12.
    static const QRegularExpression number(QStringLiteral("_(\\d+)$"));
    const QRegularExpressionMatch match = number.match(section);
    // A name without such an ending leaves Tag as it is. A number too large for an int makes it 0,
    // because toInt() returns 0 on failure.
    if (match.hasMatch())
        Tag = match.captured(1).toInt();
}

// Built from Tag alone, so TakeTag must run first when a section name is passed in. With Tag 3 the
// result is "Clock_3", whatever stood before the number in that name.
QString TfrmCustomWindow::OwnSection() const
{
    return QStringLiteral("Clock_") + QString::number(Tag);
}

void TfrmCustomWindow::WriteLook(IniFile& ini, const QString& section) const
{
    ini.WriteString(section, QStringLiteral("Font"), labClock->font().family());
    // The window's own colour is stored, not the background on show, which SetClockType may have
    // set for a kind, such as Lime for GreenTime. Colours go out as signed integers; the casts to
    // uint32_t in the readers restore the same bits.
    ini.WriteInteger(section, QStringLiteral("Color"), int(Fields.BaseColour));
    ini.WriteInteger(section, QStringLiteral("FontColor"), int(shown_.Foreground));
    ini.WriteInteger(section, QStringLiteral("Top"), y());
    ini.WriteInteger(section, QStringLiteral("Left"), x());
    ini.WriteInteger(section, QStringLiteral("Width"), width());
    ini.WriteInteger(section, QStringLiteral("Height"), height());
    ini.WriteInteger(section, QStringLiteral("AlphaValue"), alpha_);
    ini.WriteString(section, QStringLiteral("Title"), windowTitle());
}

// Serves the window's own section as well as the default one, so both hold their checks under the
// same keys.
void TfrmCustomWindow::WriteChecks(IniFile& ini, const QString& section) const
{
    SaveMenuChecks(Popup(), ini, section);
    // A file of an older version spells the link's key "mnuLinkToTrackMap". Key names ignore case,
    // so it is read all the same; it is written anew in the spelling of today.
    const QString link = QString::fromLatin1(kLinkToTrackMapItem);
    ini.DeleteKey(section, link);
    ini.WriteBool(section, link, Checked(link));
}

// An empty section name keeps the present Tag; that is how the window saves itself. The result is
// true on each path and the error text is not touched.
bool TfrmCustomWindow::SaveSettings(IniFile& ini, const QString& section, QString* /*error*/)
{
    // Errors while writing are ignored.
    if (!section.isEmpty())
        TakeTag(section);
    const QString own = OwnSection();
    if (KeepsNoSection(ClockType())) {
        // Removes what was saved while the window showed another kind. Colour stages, if there are
        // some, are written to the section again below.
        ini.EraseSection(own);
    } else {
        // A docked window is a child widget, for which isWindow() is false.
        ini.WriteBool(own, QStringLiteral("Docked"), !isWindow());
        ini.WriteBool(own, QStringLiteral("HideBorder"), Checked(QStringLiteral("mnuHideBorders")));
        WriteLook(ini, own);
        // Brings the offset up to date just before it is written. Without a map image the last
        // known offset is written.
        TakeMapOffset();
        ini.WriteInteger(own, QStringLiteral("RelativeX"), RelativeX);
        ini.WriteInteger(own, QStringLiteral("RelativeY"), RelativeY);
        for (const auto& [key, colour] :
             {std::pair{QStringLiteral("WFNTB"), WFNTB}, {QStringLiteral("CFNTB"), CFNTB}}) {
            // A colour equal to the base colour is left out, because ReadWindowSection takes the
            // base colour for a missing key.
            if (colour == Fields.BaseColour)
                ini.DeleteKey(own, key);
            else
                ini.WriteInteger(own, key, int(colour));
        }
        WriteChecks(ini, own);
    }
    if (Fields.Stages.isEmpty()) {
        // Dropping the count is enough: ReadStages reads a missing count as 0 and then looks at no
        // stage key. For the same reason keys beyond a reduced count are not read again.
        ini.DeleteKey(own, QStringLiteral("Stages"));
    } else {
        ini.WriteInteger(own, QStringLiteral("Stages"), int(Fields.Stages.size()));
        for (qsizetype i = 0; i < Fields.Stages.size(); ++i) {
            ini.WriteFloat(own, StageKey(i, "Time"), Fields.Stages.at(i).Time);
            ini.WriteInteger(own, StageKey(i, "Color"), int(Fields.Stages.at(i).Color));
        }
    }
    return true;
}

void TfrmCustomWindow::SaveSettings()
{
    // The service may be unset or may return an empty name; in both cases nothing is saved.
    const QString file = services_.settingsFile ? services_.settingsFile() : QString();
    if (file.isEmpty())
        return;
    IniFile ini(file);
    SaveSettings(ini, QString(), nullptr);
    ini.UpdateFile();
}

void TfrmCustomWindow::LoadSettings(const IniFile& ini, const QString& section)
{
    // The default section carries no number, so a window loaded from it keeps the Tag it has.
    if (section.compare(kClockDefaultSection, Qt::CaseInsensitive) != 0)
        TakeTag(section);
    // The window's own section wins if it exists; the defaults are for a window that has not been
    // saved yet. Both readers set the checks, the kind and the colours that the steps below work
    // with, so they come first.
    const QString own = OwnSection();
    if (ini.SectionExists(own))
        ReadWindowSection(ini, own);
    else
        ReadDefaultSection(ini);
    // 4.
    Fields.FormColour = shown_.Background;
    QPalette colours = palette();
    colours.setColor(QPalette::Window, ColourToQColor(Fields.FormColour));
    setPalette(colours);
    ReadStages(ini, own);
    // 5.
    SetBorderHidden(Checked(QStringLiteral("mnuHideBorders")));
    // Comes after the border change, which alters the size of the frame around the window.
    KeepFormOnDesktop(this);
    // Without a sender the kind checked by the readers stays and the title just read is not
    // replaced by a menu text. The call also saves, so a window set up from the defaults normally
    // gets its own section at once.
    SetClockType(static_cast<QAction*>(nullptr));
}

void TfrmCustomWindow::ReadPlacementAndFont(const IniFile& ini, const QString& section)
{
    // Kept on the desktop with a size a window can have, whatever the file holds.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // The virtual geometry spans the screens of the desktop, so a window saved on a second monitor
    // can go back there. The fixed rectangle serves when no screen is known.
    const QRect desktop = screen ? screen->availableVirtualGeometry() : QRect(0, 0, 1024, 768);
    // The present position and size stand in for missing keys.
    const QRect placed = ClockWindowPlacement(ini.ReadInteger(section, QStringLiteral("Left"), x()),
                                              ini.ReadInteger(section, QStringLiteral("Top"), y()),
                                              ini.ReadInteger(section, QStringLiteral("Width"), width()),
                                              ini.ReadInteger(section, QStringLiteral("Height"), height()), desktop);
    move(placed.topLeft());
    resize(placed.size());
    QFont font = labClock->font();
    // The section holds the family alone; size and style stay those of the label's font.
    font.setFamily(ini.ReadString(section, QStringLiteral("Font"), font.family()));
    labClock->setFont(font);
}

void TfrmCustomWindow::ReadWindowSection(const IniFile& ini, const QString& section)
{
    const bool docked = ini.ReadBool(section, QStringLiteral("Docked"), false);
    RelativeX = ini.ReadInteger(section, QStringLiteral("RelativeX"), x());
    RelativeY = ini.ReadInteger(section, QStringLiteral("RelativeY"), y());
    ReadPlacementAndFont(ini, section);
    Fields.BaseColour = uint32_t(ini.ReadInteger(section, QStringLiteral("Color"), int(shown_.Background)));
    const uint32_t text = uint32_t(ini.ReadInteger(section, QStringLiteral("FontColor"), int(shown_.Foreground)));
    WFNTB = uint32_t(ini.ReadInteger(section, QStringLiteral("WFNTB"), int(Fields.BaseColour)));
    CFNTB = uint32_t(ini.ReadInteger(section, QStringLiteral("CFNTB"), int(Fields.BaseColour)));
    SetLabelColours(Fields.BaseColour, text);
    // Works on the colours set one line above and may replace the background, and
    // Fields.BaseColour with it, if it does not suit the text.
    ApplyContrast();
    SetAlphaValue(ini.ReadInteger(section, QStringLiteral("AlphaValue"), alpha_));
    SetCaption(ini.ReadString(section, QStringLiteral("Title"), windowTitle()));
    for (const ClockKindItem& kind : ClockKindItems())
        if (ini.ReadBool(section, QString::fromLatin1(kind.Name), false))
            CheckKind(kind.Kind);
    SetChecked(QStringLiteral("mnuHideBorders"),
               ini.ReadBool(section, QStringLiteral("HideBorder"), Checked(QStringLiteral("mnuHideBorders"))));
    LoadMenuChecks(Popup(), ini, section);
    // Docking comes last, once the window has its look. LoadSettings then finds a child widget,
    // and SetBorderHidden leaves its frame alone.
    if (docked && services_.dockTarget)
        DockInto(services_.dockTarget());
}

void TfrmCustomWindow::ReadDefaultSection(const IniFile& ini)
{
    const QString& section = kClockDefaultSection;
    ReadPlacementAndFont(ini, section);
    Fields.BaseColour = uint32_t(ini.ReadInteger(section, QStringLiteral("Color"), int(shown_.Background)));
    WFNTB = uint32_t(ini.ReadInteger(section, QStringLiteral("WFNTB"), int(Fields.BaseColour)));
    CFNTB = uint32_t(ini.ReadInteger(section, QStringLiteral("CFNTB"), int(Fields.BaseColour)));
    uint32_t text = uint32_t(ini.ReadInteger(section, QStringLiteral("FontColor"), int(shown_.Foreground)));
    // Text in the colour of its background could not be read, so such a pair is replaced by black
    // on white.
    if (Fields.BaseColour == text) {
        Fields.BaseColour = clockcolour::White;
        text = clockcolour::Black;
    }
    SetLabelColours(Fields.BaseColour, text);
    SetAlphaValue(ini.ReadInteger(section, QStringLiteral("AlphaValue"), alpha_));
    SetCaption(ini.ReadString(section, QStringLiteral("Title"), windowTitle()));
    for (const ClockKindItem& kind : ClockKindItems())
        if (ini.ReadBool(section, QString::fromLatin1(kind.Name), false))
            CheckKind(kind.Kind);
    // The three kinds that keep no section have no stored target, so a default clock of such a
    // kind asks for it here. This follows SetCaption because the setup writes a title of its own,
    // which the stored one would otherwise replace.
    PromptClockSetUp(ClockType());
    SetChecked(QStringLiteral("mnuHideBorders"),
               ini.ReadBool(section, QStringLiteral("HideBorder"), Checked(QStringLiteral("mnuHideBorders"))));
}

void TfrmCustomWindow::ReadStages(const IniFile& ini, const QString& section)
{
    // The count comes from a file and sizes the list, hence the limits: -2 gives 0 stages, and a
    // number above MaxClockStages gives MaxClockStages.
    const int count = std::clamp(ini.ReadInteger(section, QStringLiteral("Stages"), 0), 0, MaxClockStages);
    Fields.Stages.resize(count);
    for (qsizetype i = 0; i < count; ++i) {
        ClockStage& stage = Fields.Stages[i];
        stage.Time = ini.ReadFloat(section, StageKey(i, "Time"), stage.Time);
        stage.Color = uint32_t(ini.ReadInteger(section, StageKey(i, "Color"), int(stage.Color)));
    }
}

void TfrmCustomWindow::SetDefaultClock()
{
    const QString file = services_.settingsFile ? services_.settingsFile() : QString();
    if (file.isEmpty())
        return;
    IniFile ini(file);
    const QString& section = kClockDefaultSection;
    // Stores look, checks and border for new windows. Docking, map offset and colour stages belong
    // to a single window and are not written.
    WriteLook(ini, section);
    WriteChecks(ini, section);
    ini.WriteBool(section, QStringLiteral("HideBorder"), Checked(QStringLiteral("mnuHideBorders")));
    ini.UpdateFile();
}

// --- Look ----------------------------------------------------------------------------------------

void TfrmCustomWindow::SetTitle()
{
    // Does not save; the callers do so once the title is set.
    SetCaption(InputBox(QStringLiteral("Title"), QStringLiteral("Title"), windowTitle()));
}

void TfrmCustomWindow::SetFont()
{
    const std::optional<QFont> chosen = PickFont(labClock->font(), this);
    if (!chosen)
        return;
    labClock->setFont(*chosen);
    ApplyContrast();
    // Around one line of text.
    const QFontMetrics metrics(*chosen);
    const ClockKind kind = ClockType();
    const QRect client = labClock->contentsRect();
    int textHeight = metrics.boundingRect(QStringLiteral("Xy")).height();
    int newWidth = width();
    if (kind == ClockKind::ManufacturerPoints) {
        const qsizetype entries = services_.Model ? LiveSession().ManufacturerPoints.size() : 0;
        // One line of text for each manufacturer, and one line when there are none yet. The width
        // stays as it is for this kind.
        textHeight *= int(std::max<qsizetype>(1, entries));
    } else {
        const QString sample = kind == ClockKind::Weather ? labClock->text() : ClockFitSample(kind, labClock->text());
        // Keeps the space around the label and swaps the label's width for the text's, plus 5
        // pixels. A window 200 wide with a label of 180 and a text of 150 becomes 200 + 150 - 180
        // + 5 = 175. The height below is worked out likewise, without the 5.
        newWidth = width() + metrics.horizontalAdvance(sample) - client.width() + 5;
    }
    resize(std::max(1, newWidth), std::max(1, height() + textHeight - client.height()));
    if (const QScreen* screen = this->screen(); screen && isWindow()) {
        // A window that now sticks out on the right moves left by the overhang: with the desktop's
        // edge at 1919 and the frame's at 2000 it moves by 81. A docked window is left out, since
        // its position counts from its parent.
        const int right = screen->availableVirtualGeometry().right();
        if (frameGeometry().right() > right)
            move(x() - (frameGeometry().right() - right), y());
    }
    LastFittedHeight = 0;
    SaveSettings();
}

void TfrmCustomWindow::SetColor()
{
    const std::optional<QColor> chosen = PickColour(ColourToQColor(Fields.BaseColour), this);
    if (!chosen)
        return;
    const uint32_t background = QColorToColour(*chosen);
    // The chosen background is kept and the text colour gives way. ApplyContrast does the reverse:
    // it keeps the text colour and adapts the background.
    SetLabelColours(background, ContrastColour(background, shown_.Foreground));
    Fields.BaseColour = background;
    SaveSettings();
}

void TfrmCustomWindow::ApplyContrast()
{
    const uint32_t background = ContrastColour(shown_.Foreground, shown_.Background);
    SetLabelColours(background, shown_.Foreground);
    Fields.BaseColour = background;
}

void TfrmCustomWindow::SetAlphaValue(int alpha)
{
    // Below MinClockAlpha the window could not be seen to be set back (the prompt keeps to it too).
    alpha_ = std::clamp(alpha, MinClockAlpha, 255);
    // Qt takes the opacity from 0.0 to 1.0, so an alpha of 300 is first cut to 255 and gives 1.0.
    setWindowOpacity(alpha_ / 255.0);
}

void TfrmCustomWindow::SetTransparency()
{
    const QString answer = InputBox(QStringLiteral("Transparency"), QStringLiteral("Transparency (0-100%)"),
                                    QString::number(ClockPercentFromAlpha(alpha_)));
    bool ok = false;
    // The answer must be a plain whole number; "50%" and "12.5" are refused, and the transparency
    // stays as it was.
    const int percent = answer.trimmed().toInt(&ok);
    if (!ok) {
        ShowMessageBox(QLatin1Char('\'') + answer + QStringLiteral("' is not a valid integer value"),
                       MessageIcon::Error);
        return;
    }
    SetAlphaValue(ClockAlphaFromPercent(percent));
    SaveSettings();
}

void TfrmCustomWindow::SetBorderHidden(bool hidden)
{
    // A docked window has no frame of its own. Leaving early when the flag is already right also
    // avoids the needless hiding and showing below.
    if (!isWindow() || windowFlags().testFlag(Qt::FramelessWindowHint) == hidden)
        return;
    const bool shown = isVisible();
    reframing_ = true;
    // Changing a window flag makes Qt hide the window, so one that was visible has to be shown
    // again. reframing_ keeps moveEvent from taking the moves this causes for the user's.
    setWindowFlag(Qt::FramelessWindowHint, hidden);
    if (shown)
        show();
    reframing_ = false;
}

void TfrmCustomWindow::toggleMenuItem()
{
    // The item has toggled its check already.
    const QSize client = size();
    // Taken before the frame changes, so that the digits can be put back on the same spot of the
    // screen. If they slip from y 130 to y 100, the window moves down by 30.
    const QPoint digits = labClock->mapToGlobal(QPoint(0, 0));
    SetBorderHidden(Checked(QStringLiteral("mnuHideBorders")));
    if (isWindow())
        move(pos() + digits - labClock->mapToGlobal(QPoint(0, 0)));
    resize(client);
    update();
}

// --- Docking and the track-map link --------------------------------------------------------------

void TfrmCustomWindow::DockInto(QWidget* target)
{
    if (!target)
        return;
    reframing_ = true;
    // A new parent makes the window a child widget and hides it, hence the show(). From then on
    // SaveSettings writes it as docked.
    setParent(target);
    show();
    reframing_ = false;
    if (QAction* undock = Item(QStringLiteral("mnuUnDock")))
        undock->setVisible(true);
}

void TfrmCustomWindow::mnuUnDockClick()
{
    reframing_ = true;
    // Read while still docked, because pos() counts from the parent and would mean another place
    // once the parent is gone.
    const QPoint at = mapToGlobal(QPoint(0, 0));
    setParent(nullptr, floatingFlags_);
    move(at);
    show();
    reframing_ = false;
    SetChecked(QStringLiteral("mnuHideBorders"), false);
    // Works only now that the window is top-level again; for a child widget SetBorderHidden
    // returns at once.
    SetBorderHidden(false);
    if (QAction* undock = Item(QStringLiteral("mnuUnDock")))
        undock->setVisible(false);
}

bool TfrmCustomWindow::TakeMapOffset()
{
    const QWidget* image = services_.trackMapImage ? services_.trackMapImage() : nullptr;
    if (!image)
        return false;
    // The offset runs from the window to the image: with the image at (300, 200) and the window at
    // (100, 150) it is (200, 50). Without an image the old offset stays and the result is false.
    const QPoint offset = image->mapToGlobal(QPoint(0, 0)) - mapToGlobal(QPoint(0, 0));
    RelativeX = offset.x();
    RelativeY = offset.y();
    return true;
}

void TfrmCustomWindow::mnuLinktoTrackMapClick()
{
    // The offset at the moment of linking is the one to keep, so linking by itself does not shift
    // the window.
    TakeMapOffset();
}

void TfrmCustomWindow::FollowTrackMap()
{
    if (!Checked(QString::fromLatin1(kLinkToTrackMapItem)))
        return;
    const QWidget* image = services_.trackMapImage ? services_.trackMapImage() : nullptr;
    if (!image)
        return;
    followingMap_ = true;
    // Puts the window's inner corner at the image's corner less the offset: an image now at (350,
    // 200) with offset (200, 50) brings it to (150, 150). Adding pos() and taking off the present
    // inner corner allows for the frame, since move() places the outer corner.
    move(pos() + image->mapToGlobal(QPoint(0, 0)) - QPoint(RelativeX, RelativeY) - mapToGlobal(QPoint(0, 0)));
    followingMap_ = false;
}

void TfrmCustomWindow::moveEvent(QMoveEvent* event)
{
    TLiveWindow::moveEvent(event);
    // Moved by the user: the offset to the map follows.
    if (!followingMap_ && !reframing_ && isActiveWindow())
        TakeMapOffset();
}

// --- Mouse ---------------------------------------------------------------------------------------

void TfrmCustomWindow::mouseReleaseEvent(QMouseEvent* event)
{
    TLiveWindow::mouseReleaseEvent(event);
    if (!event->modifiers().testFlag(Qt::ShiftModifier))
        return;
    const ClockKind kind = ClockType();
    // A kind with a setup of its own asks for that first; the duration is for the three kinds that
    // depend on the session's length.
    if (!PromptClockSetUp(kind) &&
        (kind == ClockKind::TimeToGo || kind == ClockKind::TTGatSF || kind == ClockKind::LapsToGo))
        SetDuration();
}

// True means that the kind has a setup and it was run, even if the answer could not be used.
bool TfrmCustomWindow::PromptClockSetUp(ClockKind kind)
{
    switch (kind) {
    case ClockKind::CountdownTo:
        SetCountdownToClock();
        return true;
    case ClockKind::CountDownFrom:
        SetCountDownFromClock();
        return true;
    case ClockKind::PenaltyClock:
        SetPenaltyClock();
        return true;
    default:
        return false;
    }
}

void TfrmCustomWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    TLiveWindow::mouseDoubleClickEvent(event);
    // Goes through the menu item so that its check changes along with the border; toggleMenuItem
    // relies on the check being set already.
    if (QAction* borders = Item(QStringLiteral("mnuHideBorders")))
        borders->trigger();
}

void TfrmCustomWindow::contextMenuEvent(QContextMenuEvent* event)
{
    Popup()->popup(event->globalPos());
}
