/*
 * Rebuilds the results grid from the race model, one complete pass per call of UpdateScoreboard.
 * The feed state is judged first, then one of four row modes picks the cars and places them
 * through UpdateResultLine, and the cars-in-pit line and the timing windows follow. The steps
 * share state, so their order matters: the on-track count gathered while rows are placed is
 * printed by the pit line, which also gives way to a feed warning set earlier. The orderings of
 * the model are read from index 1, so an index doubles as a place.
 */
#include "grids/core/resultsrefresh.h"

#include "grids/core/gridstyle.h"
#include "model/racemodel.h"
#include "model/runningorder.h"
#include "shared/optionset.h"
#include "shared/ticktimes.h"

#include <QTime>

#include <algorithm>

namespace {

const QLatin1StringView kNoDataFeed("NO DATA FEED");
const QLatin1StringView kNotConnected("NOT CONNECTED");

// A warning is recognised by its words, with no flag kept. The address and port after NO DATA FEED
// vary, hence a search inside the text instead of a comparison.
bool IsFeedWarning(const QString& text)
{
    return text.contains(kNoDataFeed) || text.contains(kNotConnected);
}

} // namespace

ResultsRefresh::ResultsRefresh(RaceModel& model, ResultsGrid& grid, OptionSet& options,
                               const ResultRendererTable& renderers)
    : model_(model), grid_(grid), options_(options), builder_(renderers)
{
    // The callback looks up hooks.setCaption when it is called, so the hook may be set after
    // construction. It captures this and is therefore tied to the address of this object.
    builder_.setCaption = [this](const QString& text) { Caption(text); };
}

void ResultsRefresh::Caption(const QString& text) const
{
    if (hooks.setCaption)
        hooks.setCaption(text);
}

bool ResultsRefresh::Valid(const TScoreboard& entry) const
{
    // The row modes index ViewCompetitors without a further check, so an entry has to pass here
    // first.
    return entry.CompetitorIndex >= 0 && entry.CompetitorIndex < model_.ViewCompetitors().size();
}

bool ResultsRefresh::Filtered(int competitorIndex) const
{
    // classShown is called without testing that it is set: filterClasses_ is true only when it is,
    // and the && skips the call otherwise.
    return filterClasses_ && !hooks.classShown(model_.ViewCompetitors()[competitorIndex].ClassName);
}

void ResultsRefresh::Count(int competitorIndex)
{
    if (model_.ViewCompetitors()[competitorIndex].Status == QLatin1StringView("Active"))
        ++carsOnTrack_;
}

int ResultsRefresh::RowCompetitor(int row) const
{
    return row >= 0 && row < int(rowCompetitors_.size()) ? rowCompetitors_[size_t(row)] : -1;
}

int ResultsRefresh::UpdateResultLine(int competitorIndex, int row)
{
    const int written = builder_.BuildRow(grid_, model_, competitorIndex, row, sortByQRank_, render_);
    if (written > 0) {
        // The row written can lie past the end of the table. With 5 entries and row 7 written, the
        // table grows to 8 and rows 5 and 6 read -1.
        if (int(rowCompetitors_.size()) <= written)
            rowCompetitors_.resize(size_t(written) + 1, -1);
        rowCompetitors_[size_t(written)] = competitorIndex;
    }
    return written;
}

void ResultsRefresh::ClearRow(int row)
{
    ClearLine(&grid_, row);
    // Forgetting the competitor together with the cells keeps RowCompetitor from naming a car on a
    // blank row.
    if (row >= 0 && row < int(rowCompetitors_.size()))
        rowCompetitors_[size_t(row)] = -1;
}

void ResultsRefresh::UpdateScoreboard()
{
    using P = ProgramOption;
    const int second = hooks.currentSecond ? hooks.currentSecond() : QTime::currentTime().second();
    render_ = hooks.renderOptions ? hooks.renderOptions() : ResultRenderOptions{};
    // Follows the option, not the mode chosen below: with "Sort by QRank+" checked as well it
    // stays true and still goes to the builder with each row.
    sortByQRank_ = options_.isChecked(P::SortByQRank);
    filterClasses_ = model_.ClassTable.size() > 1 && bool(hooks.classShown);
    // Reset before a row mode runs, because Count adds to it and the cars of the last refresh
    // would be counted again.
    carsOnTrack_ = 0;
    improvement_.clear();
    if (hooks.setGridLines)
        hooks.setGridLines(options_.isChecked(P::GridBorders));

    // Has to run before CarsInPitLine: it either places the warning that the pit line leaves alone
    // or removes an old one so that the line can be written again.
    FeedWarning(second);

    builder_.Prepare(grid_, model_);
    rowCompetitors_.resize(size_t(std::max(grid_.RowCount(), 1)), -1);
    if (options_.isChecked(P::SortByQRankPlus))
        SortByQRankPlus();
    else if (options_.isChecked(P::SortByNTR))
        SortByNonTowRank();
    else if (sortByQRank_)
        SortByQRank();
    else
        SortByRunningOrder();

    CarsInPitLine();
    const ticktimes::Scope timed("RefreshTimingWindows");
    RefreshTimingWindows();
}

void ResultsRefresh::SetRowCountAndBlank(int rows)
{
    // Row 0 holds the titles, so the count is one above the data rows, and at least 5. With 2 cars
    // the grid gets 5 rows and rows 3 and 4 are blanked; with 20 it gets 21 and none is left to
    // blank.
    grid_.SetRowCount(std::max(rows + 1, 5));
    rowCompetitors_.resize(size_t(grid_.RowCount()), -1);
    for (int row = rows + 1; row < grid_.RowCount(); ++row) {
        try {
            ClearRow(row);
        } catch (...) {
            Caption(QStringLiteral("Error: ClearLine 2"));
        }
    }
}

void ResultsRefresh::SortByQRankPlus()
{
    const int lap = hooks.qRankLap ? hooks.qRankLap() : -1;
    if (lap < 0) {
        // Without a lap the mode switches itself off and leaves the rows as they are; the next
        // refresh falls through to the other modes.
        options_.setChecked(ProgramOption::SortByQRankPlus, false);
        return;
    }
    const ArrayOfCompetitors& competitors = model_.ViewCompetitors();
    for (int i = 0; i < competitors.size(); ++i) {
        const QList<TLapTimes>& laps = competitors[i].QualifyingLaps;
        // The position in that lap is the row. A position of 0 must not get through, because
        // UpdateResultLine would take it as a request for the competitor's own row.
        if (lap < laps.size() && laps[lap].Position > 0)
            UpdateResultLine(i, laps[lap].Position);
    }
}

// After a ranked list: the cars of the running order that have no rank of that kind and a
// position, each on the next row; then the row count.
void ResultsRefresh::AppendUnrankedAndFinish(int r, int32_t TCompetitorInfo::*rank)
{
    const TArrayOfScoreboard& order = model_.ViewOrder();
    for (int h = 1; h < order.size(); ++h) {
        const TScoreboard entry = order[h];
        if (!Valid(entry))
            continue;
        const TCompetitorInfo& c = model_.ViewCompetitors()[entry.CompetitorIndex];
        // The member pointer selects which rank has to be missing, so one loop serves both ranked
        // modes.
        if (c.*rank != 0 || c.Position <= 0)
            continue;
        Count(entry.CompetitorIndex);
        // r arrives as the last row used: after 12 ranked cars the first unranked one goes to row
        // 13.
        UpdateResultLine(entry.CompetitorIndex, ++r);
    }
    SetRowCountAndBlank(r);
}

void ResultsRefresh::SortByNonTowRank()
{
    int r = 0;
    const TArrayOfScoreboard& nonTow = model_.NonTowOrder;
    for (int h = 1; h < nonTow.size(); ++h) {
        const TScoreboard entry = nonTow[h];
        if (!Valid(entry))
            continue;
        Count(entry.CompetitorIndex);
        if (Filtered(entry.CompetitorIndex))
            continue;
        UpdateResultLine(entry.CompetitorIndex, ++r);
    }
    AppendUnrankedAndFinish(r, &TCompetitorInfo::NonTowRank);
}

void ResultsRefresh::SortByQRank()
{
    int r = 0;
    const TArrayOfScoreboard& rank = model_.OverallRankOrder;
    // The car at ordering index r, when that entry is valid.
    const auto carAt = [&](int index) {
        // r is still 0 while the entries so far were filtered out; the lower bound then gives -1
        // instead of reading entry 0.
        return index >= 1 && index < rank.size() && Valid(rank[index]) ? rank[index].CompetitorIndex : -1;
    };
    for (int h = 1; h < rank.size(); ++h) {
        const TScoreboard entry = rank[h];
        if (!Valid(entry))
            continue;
        Count(entry.CompetitorIndex);
        if (!Filtered(entry.CompetitorIndex)) {
            ++r;
            const int k = carAt(r);
            // QRank is read before the assignment further down. A car at place 3 with QRank 0 has
            // row 3 cleared now, gets QRank 3, and passes this test at the next refresh if it
            // still stands there.
            if (k >= 0 && model_.ViewCompetitors()[k].QRank == r)
                UpdateResultLine(k, r);
            else
                ClearRow(r);
        }
        // A car without a Q rank takes the place it stands at.
        if (const int k = carAt(r); k >= 0 && model_.ViewCompetitors()[k].QRank == 0)
            model_.ViewCompetitors()[k].QRank = r;
    }
    AppendUnrankedAndFinish(r, &TCompetitorInfo::QRank);
}

void ResultsRefresh::SortByRunningOrder()
{
    const ArrayOfCompetitors& competitors = model_.ViewCompetitors();
    if (grid_.FindTitle(QStringLiteral("Imp")) >= 0)
        improvement_ = ImprovementTableOf(competitors);
    int r = 0;
    // The order is fetched anew on each pass because the loop body can change it, by the repair or
    // by ComputeRunningOrder.
    for (int h = 1; h < model_.ViewOrder().size(); ++h) {
        const TScoreboard entry = model_.ViewOrder()[h];
        if (!Valid(entry))
            continue;
        Count(entry.CompetitorIndex);
        if (Filtered(entry.CompetitorIndex))
            continue;
        ++r;
        const TCompetitorInfo& c = competitors[entry.CompetitorIndex];
        bool written = false;
        // Position is compared with the order index h, while r counts the rows given out. With one
        // car filtered out ahead, the car at h = 5 with position 5 goes to row 4.
        if (!c.Number.startsWith(QLatin1Char('P')) && c.Position == h) {
            try {
                written = UpdateResultLine(entry.CompetitorIndex, r) > 0;
            } catch (...) {
                Caption(QStringLiteral("Error UpdateResultLine"));
                // Skips the clearing below, so a row whose writing threw keeps the cells it has.
                continue;
            }
        } else if (c.Position != r) {
            // The entry points at the wrong car: the car that holds position h takes it.
            int found = -1;
            for (int k = 0; k < competitors.size(); ++k)
                if (competitors[k].Position == h) {
                    found = k;
                    break;
                }
            if (found >= 0) {
                model_.ViewOrder()[h].CompetitorIndex = found;
                try {
                    written = UpdateResultLine(found, r) > 0;
                } catch (...) {
                    Caption(QStringLiteral("Error: UpdateResultLine 2"));
                    continue;
                }
            } else if (options_.isChecked(ProgramOption::SortScoreboard)) {
                ComputeRunningOrder(model_);
            }
        }
        if (!written) {
            try {
                ClearRow(r);
            } catch (...) {
                Caption(QStringLiteral("Error: ClearLine"));
            }
        }
    }
    SetRowCountAndBlank(r);
}

void ResultsRefresh::FeedWarning(int second)
{
    const FeedWarningInputs in = hooks.feedState ? hooks.feedState() : FeedWarningInputs{};
    // A connected feed may be silent for 2 seconds; from 3 on the warning is due. Without a
    // connection the idle time does not matter.
    const bool due = !in.ReplayFileOpen && in.ReplayRemoteHidden && in.InputThreadExists && in.HasSocket &&
                     !(in.Connected && in.IdleSeconds <= 2);
    ResultsStatusLines& s = StatusLines;
    if (!due) {
        // Only a warning is removed, so another text in either line survives.
        if (IsFeedWarning(s.CarsInPit)) {
            s.CarsInPit.clear();
            s.CarsInPitColour = -1;
        }
        if (IsFeedWarning(s.Announcement)) {
            s.Announcement.clear();
            s.AnnouncementColour = -1;
        }
        return;
    }
    s.CarsInPitColour = second % 2 != 0 ? kWarningYellow : kWarningRed;
    const QString text =
        !in.Connected ? QString(kNotConnected) : QStringLiteral("NO DATA FEED (%1:%2)").arg(in.Address, in.Port);
    s.CarsInPit = text;
    s.Announcement = text;
}

void ResultsRefresh::CarsInPitLine()
{
    QString list;
    const TArrayOfScoreboard& pit = model_.PitLaneOrder;
    for (int h = 1; h < pit.size(); ++h) {
        if (!Valid(pit[h]))
            continue;
        const QString& number = model_.ViewCompetitors()[pit[h].CompetitorIndex].Number;
        // Accepts numbers of one to four characters that begin with a digit: "12A" is listed,
        // "P12" and "12345" are not.
        if (number.size() <= 4 && !number.isEmpty() && number[0] >= QLatin1Char('0') && number[0] <= QLatin1Char('9'))
            list += QLatin1Char(',') + number;
    }
    if (StatusLines.CarsInPit.contains(kNoDataFeed) || StatusLines.CarsInPit == kNotConnected)
        return;
    // Each number was added with a comma in front, and mid(1) drops the first. Cars 5 and 24 with
    // 18 counted give "IN PIT: 5,24 [18 cars on track]".
    StatusLines.CarsInPit = QStringLiteral("IN PIT: ") + list.mid(1) + QStringLiteral(" [") +
                            QString::number(carsOnTrack_) + QStringLiteral(" cars on track]");
}

void ResultsRefresh::RefreshTimingWindows()
{
    if (!hooks.timingWindowCount || !hooks.refreshTimingWindow)
        return;
    const int count = hooks.timingWindowCount();
    for (int i = 0; i < count; ++i) {
        try {
            hooks.refreshTimingWindow(i);
        } catch (...) {
            Caption(QStringLiteral("Error: Update TimingWindow"));
        }
    }
}
