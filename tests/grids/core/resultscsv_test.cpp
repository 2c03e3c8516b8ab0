#include <gtest/gtest.h>

#include "grids/core/resultscsv.h"
#include "model/racemodel.h"
#include "shared/gaptext.h"
#include "support/generatedrace.h"
#include "support/modelbuilder.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <set>

namespace {

TSectionData CsvSection(const char* name, const char* kind)
{
    TSectionData section;
    section.Name = QString::fromUtf8(name);
    section.Kind = QString::fromLatin1(kind);
    return section;
}

// A lap of `seconds` with the section times given (seconds; time divisor 1).
TLapTimes CsvLap(int lap, double seconds, const QList<double>& sections = {})
{
    TLapTimes record;
    record.Lap = lap;
    record.LapTime = int64_t(seconds * 1000);
    for (double s : sections) {
        TSectionTimes section;
        section.SectionTime = int32_t(s * 1000);
        record.Sections.append(section);
    }
    return record;
}

// A metric session on a 2-mile track with sections S1 (S), LAP, S2 (S), PIT (SP), and car 7 driven
// now by Sergio "Checo" Pérez with three lap entries, the last being the lap in progress; lap 2 was
// driven by Ann Lee.
struct CsvModel
{
    RaceModel model;

    CsvModel()
    {
        TSessionInfo& session = model.CurrentSession;
        session.EventName = QStringLiteral("E");
        session.RunName = QStringLiteral("R");
        session.RunType = QStringLiteral("Q");
        session.TrackLength = 2;
        session.Metric = true;
        session.TimeDivisor = 1;
        session.TimeDigits = 3;
        model.LiveSectionDigits = 4;
        model.TrackModel.Sections = {CsvSection("S1", "S"), CsvSection("LAP", "L"), CsvSection("S2", "S"),
                                     CsvSection("PIT", "SP")};
        TCompetitorInfo car;
        car.Number = QStringLiteral("7");
        car.FirstName = QStringLiteral("Sergio");
        car.LastName = QString::fromUtf8("P\xC3\xA9rez \"Checo\"");
        car.DriverName = QString::fromUtf8("Sergio P\xC3\xA9rez \"Checo\"");
        car.LapTimes = {TLapTimes{}, CsvLap(1, 72, {30, 72, 3600, 5}), CsvLap(2, 80.5), CsvLap(3, 71)};
        car.LapTimes[2].DriverName = QStringLiteral("Ann Lee");
        model.CompetitorList.append(car);
    }
};

} // namespace

TEST(ResultsCsv, DefaultNameJoinsEventRunKindAndDate)
{
    TSessionInfo session;
    session.EventName = QStringLiteral("E");
    session.RunName = QStringLiteral("R");
    session.RunType = QStringLiteral("Q");
    EXPECT_EQ(ResultsCsvFileName(session, QDate(2026, 3, 14)), "E-R_Q_2026-03-14.csv");
    session.EventName = QStringLiteral("Race/../x");
    EXPECT_EQ(ResultsCsvFileName(session, QDate(2026, 3, 14)), "Race_.._x-R_Q_2026-03-14.csv");
}

TEST(ResultsCsv, ListsSectionsWithoutLapAndBasicKeepsOnlySectorKinds)
{
    CsvModel m;
    EXPECT_EQ(ResultsCsvSections(m.model.TrackModel, false), QList<int>({0, 2, 3}));
    EXPECT_EQ(ResultsCsvSections(m.model.TrackModel, true), QList<int>({0, 2}));
    EXPECT_EQ(ResultsCsvHeader(m.model.TrackModel, {0, 2}),
              "\"Car\",\"Driver Name\",\"Lap\",\"LapTime\",\"MPH\",\"S1\",\"S2\"");
}

TEST(ResultsCsv, LapLineQuotesTextsAndWritesMetricSpeedUnderThreeDecimals)
{
    CsvModel m;
    const TCompetitorInfo& car = m.model.CompetitorList[0];
    // 2 miles in 72 s, metric: 160.934 km/h (live-section digits 4, at most 3). An hour-long
    // section and a section the lap does not have are empty. Each lap names its own driver.
    EXPECT_EQ(CSVLine(m.model, car, 1, {0, 2, 3}),
              QString::fromUtf8("\"7\",\"Sergio P\xC3\xA9rez \"\"Checo\"\"\",1,72.000,160.934,30.000,,5.000"));
    EXPECT_EQ(CSVLine(m.model, car, 2, {0, 2}), QString::fromUtf8("\"7\",\"Ann Lee\",2,80.500,143.941,,"));
    TCompetitorInfo noTime = car;
    noTime.LapTimes[2].LapTime = 0;
    EXPECT_TRUE(CSVLine(m.model, noTime, 2, {}).endsWith(",2,0.000,\"n/a\""));
}

TEST(ResultsCsv, FileIsUtf8WithPointDecimalsAndLeavesTheLapsAsTheyWere)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    CsvModel m;
    TCompetitorInfo empty;
    empty.Number = QStringLiteral("9");
    empty.LapTimes = {TLapTimes{}, CsvLap(1, 0), CsvLap(2, 90)}; // no lap of positive time before the last
    m.model.CompetitorList.append(empty);
    const TLapTimesArray before = m.model.CompetitorList[0].LapTimes;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.csv"));
    QString error;
    ASSERT_TRUE(WriteResultsCsv(m.model, file, true, &error)) << error.toStdString();
    QLocale::setDefault(saved);

    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    const QByteArray expected = "\"Car\",\"Driver Name\",\"Lap\",\"LapTime\",\"MPH\",\"S1\",\"S2\"\r\n"
                                "\"7\",\"Sergio P\xC3\xA9rez \"\"Checo\"\"\",1,72.000,160.934,30.000,\r\n"
                                "\"7\",\"Ann Lee\",2,80.500,143.941,,\r\n";
    EXPECT_EQ(bytes, expected); // lap 3 is in progress; car 9 has no finished lap with a time
    EXPECT_EQ(m.model.CompetitorList[0].LapTimes, before);
}

TEST(ResultsCsv, FileThatCannotBeCreatedSaysWhy)
{
    CsvModel m;
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(WriteResultsCsv(m.model, dir.filePath(QStringLiteral("missing/out.csv")), false, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing/out.csv"))) << error.toStdString();
    // A folder of that name stays a folder.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.csv")));
    EXPECT_FALSE(WriteResultsCsv(m.model, dir.filePath(QStringLiteral("taken.csv")), false, &error));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("taken.csv"))).isDir());
}

TEST(ResultsCsv, GeneratedRaceWritesOneLineForEveryFinishedLap)
{
    RaceModel model;
    ModelBuildParams params;
    params.cars = 4;
    params.laps = 6;
    BuildRaceModel(model, params);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("race.csv"));
    ASSERT_TRUE(WriteResultsCsv(model, file, false));
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = in.readAll().split('\n');
    // The header, 4 cars x 6 laps (lap 7, in progress, is left out), and the empty rest after the
    // last line end.
    ASSERT_EQ(lines.size(), 1 + 4 * 6 + 1);
    const int fields = int(lines[0].count(',')) + 1;
    EXPECT_EQ(fields, 5 + int(model.TrackModel.Sections.size()));
    for (int i = 1; i < lines.size() - 1; ++i)
        EXPECT_EQ(lines[i].count(',') + 1, fields) << i;
}

TEST(ResultsCsv, TimeFieldsMatchTheGeneralFixedPointText)
{
    for (const int divisor : {1, 10, 3}) {
        for (const int decimals : {0, 2, 3, 4, 5}) {
            for (int64_t units = 0; units < 4'000'000LL * divisor; units += 9973LL * divisor + 7) {
                const double seconds = double(units) / 1000.0 / divisor;
                ASSERT_EQ(ResultsCsvSeconds(units, divisor, decimals),
                          FormatFixedPoint(seconds, 6, decimals, NumberFormat::Point()).toLatin1())
                    << units << " / " << divisor << " / " << decimals;
            }
        }
    }
}

TEST(ResultsCsv, EveryLapOfAGeneratedRaceNamesTheDriverTheFeedGaveForItAndUntimedSectionsStayEmpty)
{
    // Pit stops every two minutes: a driver change at every other stop. The driver of each completed
    // lap as the feed sent it: car 5, laps completed 7, driver 25.
    std::map<std::pair<QString, int>, QString> fed;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("race.csv"));
    bool written = false;
    ReplayGeneratedRace(
        {.cars = 6, .hours = 0.2, .lines = 8, .sections = 6, .pitEveryMinutes = 2, .baseLapMs = 40000},
        [&](RaceModel&, std::string_view line) {
            if (!line.starts_with("$C"))
                return true;
            const QList<QByteArray> fields = QByteArray(line.data(), qsizetype(line.size())).trimmed().split('\xA6');
            if (fields.size() > 25 && fields[1].isEmpty())
                fed[{QString::fromLatin1(fields[5]), fields[7].toInt(nullptr, 16)}] = QString::fromLatin1(fields[25]);
            return true;
        },
        [&](RaceModel& model) { written = WriteResultsCsv(model, file, false); });
    ASSERT_TRUE(written);
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = in.readAll().split('\n');
    ASSERT_GT(lines.size(), 2);
    const int sections = int(lines[0].count(',')) - 4;
    std::map<QString, std::set<QString>> drivers;
    int laps = 0;
    int emptySections = 0;
    for (qsizetype i = 1; i < lines.size() - 1; ++i) {
        const QList<QByteArray> fields = lines[i].chopped(1).split(','); // without the CR
        ASSERT_EQ(fields.size(), 5 + sections) << lines[i].toStdString();
        const QString car = QString::fromLatin1(fields[0]).remove('"');
        const QString driver = QString::fromLatin1(fields[1]).remove('"');
        const int lap = fields[2].toInt();
        const auto sent = fed.find({car, lap});
        ASSERT_NE(sent, fed.end()) << "car " << car.toStdString() << " lap " << lap;
        EXPECT_EQ(driver, sent->second) << "car " << car.toStdString() << " lap " << lap;
        drivers[car].insert(driver);
        ++laps;
        for (qsizetype f = 5; f < fields.size(); ++f) {
            EXPECT_NE(fields[f], "0.000") << lines[i].toStdString();
            emptySections += fields[f].isEmpty();
        }
    }
    EXPECT_GT(laps, 6 * 10);
    // The race changed drivers, and the pit lane's sections stay empty on the laps that missed it.
    EXPECT_TRUE(std::any_of(drivers.begin(), drivers.end(), [](const auto& car) { return car.second.size() > 1; }));
    EXPECT_GT(emptySections, 0);
}
