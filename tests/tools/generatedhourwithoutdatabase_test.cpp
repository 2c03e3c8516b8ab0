#include "racefeedgen/racefeedgenerator.h"
#include "replaystat/runningorder.h"

#include "feed/feedbuffer.h"
#include "feed/feedresult.h"
#include "feed/tallyrig.h"
#include "model/racemodel.h"
#include "shared/apppaths.h"
#include "support/feedtext.h"
#include "support/scopeddatafolder.h"
#include "support/scopedlogfolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The files under `folder` that begin as an SQLite database does.
QStringList SqliteFiles(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3", 16))
            found.append(file.fileName());
    }
    return found;
}

// Points DatabaseFolder at `folder` and makes `folder` the working folder, for the life of the
// object.
class ScopedFolders
{
public:
    explicit ScopedFolders(const QString& folder) : database_(DatabaseFolder), working_(QDir::currentPath())
    {
        DatabaseFolder = folder + QLatin1Char('/');
        set_ = QDir::setCurrent(folder);
    }
    ~ScopedFolders()
    {
        QDir::setCurrent(working_);
        DatabaseFolder = database_;
    }
    ScopedFolders(const ScopedFolders&) = delete;
    ScopedFolders& operator=(const ScopedFolders&) = delete;
    bool IsSet() const { return set_; }

private:
    QString database_;
    QString working_;
    bool set_ = false;
};

} // namespace

// A model without a session database holds lap-engine rows that write nothing: a generated hour
// (60 cars, 25 timing lines, 20 sections, pit stops, flags) decodes through the decoder and the
// lap engine with no -1 result and ends with the generator's classification, while no database
// file comes into being in any of the program's folders or the working folder.
TEST(GeneratedHourWithoutDatabase, DecodesEveryLineAndClassifiesEveryCarWithoutAnySqliteFile)
{
    ScopedDataFolder data;
    ScopedLogFolder logs;
    QTemporaryDir working;
    ASSERT_TRUE(data.IsValid() && logs.IsValid() && working.isValid());
    std::optional<ScopedFolders> folders(std::in_place, working.path());
    ASSERT_TRUE(folders->IsSet());

    RaceFeedSettings settings; // 60 cars, one hour
    RaceFeedSummary summary;
    const std::string feed = GenerateRaceFeedText(settings, &summary);

    RaceModel model;
    model.TeamCarIndex = -1; // no team car in a headless replay
    ASSERT_EQ(static_cast<SessionDatabase*>(model.Database), nullptr);
    ASSERT_NE(dynamic_cast<NoLapEngineRows*>(&model.Database.Rows()), nullptr);
    TTallyrig rig(model);
    uint64_t lines = 0;
    uint64_t failed = 0;
    for (const std::string_view line : FeedTextLines(feed)) {
        FeedBuffer buffer(line);
        ++lines;
        if (rig.ProcessMessage(buffer) == FeedResult::NoMessage)
            ++failed;
    }

    EXPECT_EQ(lines, summary.lines);
    EXPECT_EQ(failed, 0u) << model.StatusLine.toStdString();
    const std::vector<RunningOrderRow> order = RunningOrderRows(model);
    ASSERT_EQ(order.size(), summary.classification.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const RaceFeedCarResult& car = summary.classification[i];
        EXPECT_EQ(order[i].car, car.number) << "position " << car.position;
        EXPECT_EQ(order[i].laps, car.laps) << "car " << car.number;
        EXPECT_EQ(order[i].elapsedMs, car.finishMs) << "car " << car.number;
        EXPECT_EQ(order[i].bestLapMs, car.bestLapMs) << "car " << car.number;
    }
    // The lap engine kept its own records: every car has its laps' sections and its stints.
    for (const TCompetitorInfo& car : model.CompetitorList) {
        EXPECT_FALSE(car.Stints.isEmpty()) << car.Number.toStdString();
        ASSERT_GT(car.LapTimes.size(), 1) << car.Number.toStdString();
        EXPECT_FALSE(car.LapTimes.at(1).Sections.isEmpty()) << car.Number.toStdString();
    }

    folders.reset();
    EXPECT_EQ(SqliteFiles(working.path()), QStringList());
    EXPECT_EQ(SqliteFiles(data.Folder()), QStringList());
    EXPECT_EQ(SqliteFiles(logs.Folder()), QStringList());
}
