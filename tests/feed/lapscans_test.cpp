#include <gtest/gtest.h>

#include "feed/feedbuffer.h"
#include "model/lapscans.h"
#include "racefeedgen/racefeedgenerator.h"
#include "racefeedgen/racefeedsettings.h"
#include "shared/timetext.h"
#include "support/completedlapline.h"
#include "support/feedsession.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr char Separator = '\xA6';

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

// The fields of a feed line without its line end.
std::vector<std::string> LineFields(const std::string& line)
{
    std::string body = line;
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r'))
        body.pop_back();
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t end = body.find(Separator, start);
        fields.push_back(body.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return fields;
        start = end + 1;
    }
}

std::string Joined(const std::vector<std::string>& fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i)
        line += (i > 0 ? std::string(1, Separator) : std::string()) + fields[i];
    return line + "\r\n";
}

int64_t FromHex(const std::string& text)
{
    return text.empty() ? 0 : std::stoll(text, nullptr, 16);
}

std::unique_ptr<FeedSession> Decoder(const RaceFeedSettings& settings)
{
    auto feed = std::make_unique<FeedSession>(false);
    feed->Model.DatabaseLoggingEnabled = false;
    PointViews(feed->Model);
    feed->Now = UnixSecondsToDateTime(static_cast<int32_t>(settings.startUnixSeconds));
    return feed;
}

// Two decoders take the same lines: one keeps what its lap scans remember from message to
// message, the other forgets it before every message and so reads every lap every time.
class TwinRace
{
public:
    explicit TwinRace(const RaceFeedSettings& settings)
        : remembering_(Decoder(settings)), forgetting_(Decoder(settings))
    {
    }

    RaceModel& Remembering() { return remembering_->Model; }
    RaceModel& Forgetting() { return forgetting_->Model; }

    void Feed(const std::string& line)
    {
        ForgetLapScans(Forgetting());
        for (FeedSession* feed : {remembering_.get(), forgetting_.get()}) {
            FeedBuffer buffer(line);
            feed->Rig.ProcessMessage(buffer);
        }
        const std::vector<std::string> f = LineFields(line);
        if (f[0] == "$S" && f.size() > 9)
            sectionLines_[{f[4], f[6], FromHex(f[9])}] = line;
        else if (f[0] == "$C" && f.size() > 7)
            lapLines_[f[5]].push_back(line);
    }

    // Both models set alike.
    template <class Change> void Set(Change change)
    {
        change(Remembering());
        change(Forgetting());
    }

    // The bests, average sections and stints of both models are the same; with `everything` every
    // car record too.
    bool Same(const std::string& where, bool everything)
    {
        const RaceModel& a = Remembering();
        const RaceModel& b = Forgetting();
        if (a.CompetitorList.size() != b.CompetitorList.size()) {
            ADD_FAILURE() << "car count differs " << where;
            return false;
        }
        for (qsizetype i = 0; i < a.CompetitorList.size(); ++i) {
            const TCompetitorInfo& x = a.CompetitorList.at(i);
            const TCompetitorInfo& y = b.CompetitorList.at(i);
            if (!(x.BestSections == y.BestSections) || !(x.Stints == y.Stints) || !(x.CurrentLap == y.CurrentLap) ||
                x.LapsByTime != y.LapsByTime || (everything && !(x == y))) {
                ADD_FAILURE() << "car " << x.Number.toStdString() << " differs " << where;
                return false;
            }
        }
        if (!(a.SessionBestSections == b.SessionBestSections) || !(a.ClassTable == b.ClassTable) ||
            a.Changes.BestSectionsChanged != b.Changes.BestSectionsChanged || !(a.LeaderLastLap == b.LeaderLastLap) ||
            !(a.SessionAverageSections == b.SessionAverageSections)) {
            ADD_FAILURE() << "session or class bests or the average sections differ " << where;
            return false;
        }
        return true;
    }

    // The section-time line that filed section `section` of lap `lap` of car `number`, or "".
    std::string SectionLine(const QString& number, const QString& section, int32_t lap) const
    {
        const auto found = sectionLines_.find({number.toStdString(), section.toStdString(), lap - 1});
        return found == sectionLines_.end() ? std::string() : found->second;
    }

    // The completed-lap lines of car `number` so far.
    std::vector<std::string> LapLines(const QString& number) const
    {
        const auto found = lapLines_.find(number.toStdString());
        return found == lapLines_.end() ? std::vector<std::string>() : found->second;
    }

private:
    std::unique_ptr<FeedSession> remembering_;
    std::unique_ptr<FeedSession> forgetting_;
    std::map<std::tuple<std::string, std::string, int64_t>, std::string> sectionLines_;
    std::map<std::string, std::vector<std::string>> lapLines_;
};

// A section-time line with its time scaled by `percent`.
std::string ScaledTime(const std::string& line, int percent)
{
    std::vector<std::string> f = LineFields(line);
    f[8] = FeedHex(FromHex(f[8]) * percent / 100);
    return Joined(f);
}

// A lap-deletion line that invalidates lap `lap` of the car of a section-time line.
std::string Invalidation(const std::string& sectionLine, int32_t lap)
{
    const std::vector<std::string> f = LineFields(sectionLine);
    return Joined({"$D", "I", "", f[3], f[5], "", f[4], FeedHex(lap), "0"});
}

} // namespace

// A generated race with pit stops and yellows, decoded with and without the remembered lap scans,
// gives the same bests, average section times, stint figures and order of laps by time after every
// message; on the way the tow filter and the in-lap filter are switched, the laps holding bests get
// slower times and settled laps faster ones, pit laps and best laps are invalidated and cars go
// back in laps.
TEST(LapScans, RememberedScansGiveWhatReadingEveryLapGives)
{
    RaceFeedSettings settings;
    settings.cars = 8;
    settings.hours = 1.5;
    settings.lines = 10;
    settings.sections = 8;
    settings.yellowsPerHour = 2.0;
    settings.pitEveryMinutes = 20;
    const std::vector<std::string> lines = SplitLines(GenerateRaceFeedText(settings));
    const size_t n = lines.size();

    TwinRace race(settings);
    int events = 0;
    for (size_t i = 0; i < n; ++i) {
        if (i == n * 20 / 100)
            race.Set([](RaceModel& m) {
                m.TowFilter = true;
                m.TowThreshold = 1500;
            });
        if (i == n * 35 / 100)
            race.Set([](RaceModel& m) {
                m.TowFilter = false;
                m.IgnoreInLapSectionTimes = true;
            });
        if (i == n * 50 / 100 || i == n * 80 / 100)
            race.Set([i, n](RaceModel& m) { m.IgnoreInLapSectionTimes = i == n * 80 / 100; });
        if (i > n * 55 / 100 && i % 97 == 0) {
            const RaceModel& model = race.Remembering();
            const TCompetitorInfo& car = model.CompetitorList.at(events % model.CompetitorList.size());
            const qsizetype s = (events / 4) % car.BestSections.Sections.size();
            const QString& section = model.TrackModel.Sections.at(s).Name;
            const int32_t bestLap = car.BestSections.Sections.at(s).Lap;
            const int32_t settledLap = car.CurrentLapIndex - 3 * LapScanLag;
            std::string extra;
            switch (events % 4) {
            case 0: // the lap holding the best gets a slower time
                extra = bestLap > 0 ? race.SectionLine(car.Number, section, bestLap) : "";
                if (!extra.empty())
                    extra = ScaledTime(extra, 110);
                break;
            case 1: // a settled lap gets a faster time
                extra = race.SectionLine(car.Number, section, settledLap);
                if (!extra.empty())
                    extra = ScaledTime(extra, 90);
                break;
            case 2: { // a settled pit lap, or the lap holding the best, is invalidated
                int32_t lap = bestLap;
                if ((events / 4) % 2 == 0) {
                    lap = settledLap;
                    while (lap > 1 && car.LapTimes.at(lap).Status != QLatin1String("P"))
                        --lap;
                }
                extra = race.SectionLine(car.Number, section, settledLap);
                if (!extra.empty() && lap > 0)
                    extra = Invalidation(extra, lap);
                break;
            }
            default: { // the car goes back to an old lap, which gets a faster time as a pit lap, then forward again
                const std::vector<std::string> laps = race.LapLines(car.Number);
                if (laps.size() > 12) {
                    std::vector<std::string> f = LineFields(laps[laps.size() - 12]);
                    f[9] = FeedHex(FromHex(f[9]) * 95 / 100);
                    f[10] = "P";
                    race.Feed(Joined(f));
                    extra = laps.back();
                }
                break;
            }
            }
            ++events;
            if (!extra.empty()) {
                race.Feed(extra);
                if (!race.Same("after the extra line " + extra, true))
                    return;
            }
        }
        race.Feed(lines[i]);
        if (!race.Same("after line " + std::to_string(i) + ": " + lines[i], i % 1000 == 0 || i + 1 == n))
            return;
    }
    EXPECT_GT(events, 40);

    // The scans did remember settled laps (the comparison above is not between two full scans).
    int32_t settled = 0;
    for (const CarLapScans& car : race.Remembering().LapScans.Cars)
        for (const BestSectionScan& scan : car.Sections)
            settled = std::max(settled, scan.Settled);
    EXPECT_GT(settled, 30);
    int32_t completed = 0;
    int32_t timed = 0;
    for (const CarLapScans& car : race.Remembering().LapScans.Cars) {
        for (const AverageLapScan& scan : car.CompletedAverages)
            completed = std::max(completed, scan.Settled);
        for (const AverageLapScan& scan : car.SectionAverages)
            timed = std::max(timed, scan.Settled);
    }
    EXPECT_GT(completed, 30);
    EXPECT_GT(timed, 30);
}
