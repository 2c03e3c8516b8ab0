#pragma once

// The fixture of the report window tests (time cards, stint and driver reports): short generated
// races and the program started with its window management and the report windows of a test.

#include "app/alertwindow.h"
#include "app/mainwindow.h"
#include "app/programkit.h"
#include "app/windowmanagement.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/timecards/timecardmodel.h"
#include "reports/timecards/timecards.h"
#include "reports/timecards/timecardwindow.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <string>

// A generated race (short unless told otherwise): its feed, cut in two at a line end, and its cars
// in finishing order.
struct TimeCardRaceFeed
{
    explicit TimeCardRaceFeed(double hours = 0.06)
    {
        RaceFeedSettings settings;
        settings.cars = 6;
        settings.hours = hours;
        settings.baseLapMs = 40000;
        settings.lines = 8;
        settings.sections = 6;
        settings.pitEveryMinutes = 0;
        RaceFeedSummary summary;
        feed = GenerateRaceFeedText(settings, &summary);
        for (const RaceFeedCarResult& car : summary.classification)
            cars.append(QString::fromStdString(car.number));
        const size_t half = feed.find("\r\n", feed.size() / 2) + 2;
        first = feed.substr(0, half);
        second = feed.substr(half);
    }
    std::string feed, first, second;
    QStringList cars;
};

inline const TimeCardRaceFeed& CardRace()
{
    static const TimeCardRaceFeed race;
    return race;
}

// A short race with driver changes at its pit stops, so that cars have several stints, and its
// cars in finishing order.
struct PitStopRaceFeed
{
    PitStopRaceFeed()
    {
        RaceFeedSettings settings;
        settings.cars = 6;
        settings.hours = 0.25;
        settings.baseLapMs = 40000;
        settings.lines = 8;
        settings.sections = 6;
        settings.pitEveryMinutes = 4;
        RaceFeedSummary summary;
        feed = GenerateRaceFeedText(settings, &summary);
        for (const RaceFeedCarResult& car : summary.classification)
            cars.append(QString::fromStdString(car.number));
    }
    std::string feed;
    QStringList cars;
};

inline const PitStopRaceFeed& PitStopRace()
{
    static const PitStopRaceFeed race;
    return race;
}

// The column of a report window's grid that shows `field`; -1 for none.
template <class Window> int FieldColumn(const Window& window, const QString& field)
{
    return int(window.Model().Fields().indexOf(field));
}

// The values of a field in a report window's grid, top to bottom (as stored unless told).
template <class Window> QStringList Column(const Window& window, const QString& field, int role = Qt::EditRole)
{
    QStringList values;
    const int column = FieldColumn(window, field);
    for (int row = 0; row < window.Model().rowCount(); ++row)
        values << window.Model().index(row, column).data(role).toString();
    return values;
}

// The program started with its window management and the report windows `install` registers.
struct ReportKit : ProgramKit
{
    explicit ReportKit(const std::function<void(TfrmMain&)>& install)
    {
        started = Start([this, &install](TfrmMain& m) {
            RegisterAlertWindow(m);
            management = &InstallWindowManagement(m, *windows);
            install(m);
        });
    }
    ~ReportKit() { WindowSet::ClearFactories(); }

    // Feeds the text as it arrives live, then drains what a drain left for the next one (a busy
    // machine cuts drains short).
    void Feed(const std::string& feed, int linesPerChunk, const std::function<void()>& afterTick = {})
    {
        FeedInChunks(feed, linesPerChunk, afterTick);
        for (int n = 0; n < 10000 && main->Input().Size() > 0; ++n) {
            main->Loop().ProcessFeedInput();
            QCoreApplication::processEvents();
        }
        main->triggerUpdateDisplays();
    }

    bool started = false;
    WindowManagement* management = nullptr;
};

// Shows a driver report with every car listed ("Show All Cars", other classes not excluded), feeds
// it the pit-stop race and ticks the displays three times more; the most rows it showed while the
// race came in.
template <class Report> int ShowAllAndFeedPitStopRace(ReportKit& kit, Report& report)
{
    report.SetChecked("mnuShowAll", true);
    report.SetChecked("mnuExcludeOtherClasses", false);
    report.show();
    int rowsSeen = 0;
    kit.Feed(PitStopRace().feed, 60, [&] { rowsSeen = std::max(rowsSeen, report.Model().rowCount()); });
    for (int tick = 0; tick < 3; ++tick)
        kit.main->triggerUpdateDisplays();
    return rowsSeen;
}

// The program started with its window management and the time cards.
struct CardKit : ReportKit
{
    CardKit() : ReportKit(InstallTimeCards) {}

    TfrmTimeCard* Show(const QString& list) { return ShowTimeCard(*main, list); }
    QList<TfrmTimeCard*> Cards() const
    {
        QList<TfrmTimeCard*> cards;
        for (AnalysisWindow* window : registry.Group(WindowGroup::TimeCards))
            cards.append(dynamic_cast<TfrmTimeCard*>(window));
        return cards;
    }
    TfrmTimeCard* Holder() const { return dynamic_cast<TfrmTimeCard*>(windows->Find(QStringLiteral("frmTimeCard"))); }
    // The laps of a car in the live model (those the card shows).
    int Laps(const QString& number) const
    {
        int laps = 0;
        for (const TCompetitorInfo& car : model.CompetitorList)
            if (car.Number == number)
                for (const TLapTimes& lap : car.LapTimes)
                    laps += lap.Lap > 0 ? 1 : 0;
        return laps;
    }
    // The values of a field on the card, top to bottom, as stored.
    static QStringList Column(const TfrmTimeCard& card, const QString& field) { return ::Column(card, field); }
};
