#include "replaystat/feedreplayer.h"

#include "feed/feeddispatch.h"
#include "feed/feedresult.h"
#include "model/competitorregistry.h"
#include "sessiondb/sqlite.h"
#include "shared/sysinfo.h"

#include <QFileInfo>

#include <chrono>
#include <exception>
#include <stdexcept>

namespace {

constexpr std::string_view DriverIdPrefix = "$VEXA:";

// The message at the front of the feed text as GetNextMessage will cut it: whether it is complete
// (its CR LF has arrived) and its type letter.
struct FrontMessage
{
    bool complete = false;
    char letter = 0;
    bool driverId = false;
};

FrontMessage PeekFrontMessage(const FeedBuffer& buffer)
{
    const std::string_view text = buffer.View();
    FrontMessage front;
    if (buffer.DroppingLine()) {
        // The rest of a line too long to be a message: the decoder drops it, up to its CR LF.
        front.complete = !text.empty();
        return front;
    }
    size_t dollar = text.find('$');
    if (dollar == std::string_view::npos)
        return front;
    while (dollar + 1 < text.size() && text[dollar + 1] == '$')
        ++dollar;
    if (text.find("\r\n", dollar) == std::string_view::npos) {
        // A line already longer than any message is dropped as far as it has arrived.
        front.complete = text.size() - dollar > MaxFeedLineBytes;
        return front;
    }
    front.complete = true;
    front.letter = dollar + 1 < text.size() ? text[dollar + 1] : 0;
    front.driverId = text.substr(dollar).starts_with(DriverIdPrefix);
    return front;
}

bool HasDecoder(const FrontMessage& front)
{
    if (front.driverId)
        return DriverIdRule().Decoder != nullptr;
    const FeedTypeRule* rule = FindFeedTypeRule(front.letter);
    return rule && rule->Decoder;
}

// What the program clears when the feed starts a new session and the user lets it clear the
// previous one: the cars with their laps and orders, the crossing logs, the lap chart and the
// session bests. The run information that the new session's message has just brought is kept.
void ClearPreviousSession(RaceModel& model)
{
    ClearCompetitors(model);
    model.TimeLineCrossings.clear();
    model.LapDetailsList.clear();
    model.LapChartOrders.clear();
    model.LapLeaderLaps.clear();
    for (TLapTimes* lap : {&model.SessionBestSections, &model.LeaderLastLap}) {
        lap->LapTime = 0;
        lap->Sections.clear();
    }
    model.CurrentSession.LastFlagChangeElapsed = 0;
}

// Days since 30 December 1899 of the system clock, in UTC.
double UtcDateTimeValue()
{
    constexpr double UnixEpochDays = 25569.0;
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return UnixEpochDays + std::chrono::duration<double, std::ratio<86400>>(since).count();
}

QString WithSeparator(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

FeedReplayer::FeedReplayer(const ReplayOptions& options)
{
    // The weather database (and a fallback for a session file that cannot be made) goes to a
    // temporary folder: the only file left behind is the session database a caller asked for.
    folder_ = std::make_unique<QTemporaryDir>();
    if (!folder_->isValid())
        throw std::runtime_error("no temporary folder for the session database");
    database_.DatabaseFolder = WithSeparator(folder_->path());
    database_.DataFolder = database_.DatabaseFolder;
    database_.ProgramName = QStringLiteral("replaystat");

    QString file = QStringLiteral("replay.abs");
    QString wanted;
    if (!options.databaseFile.empty()) {
        wanted = QFileInfo(QString::fromStdString(options.databaseFile)).absoluteFilePath();
        file = wanted;
    }
    try {
        const SessionDatabaseResult result = CreateSessionDatabase(database_, file, false);
        if (!result.TablesPrepared)
            throw std::runtime_error(result.Messages.join(QLatin1Char(' ')).toStdString());
    } catch (const SqlError& error) {
        throw std::runtime_error(error.text().toStdString());
    }
    if (!wanted.isEmpty() && QFileInfo(database_.Session.fileName()).absolutePath() != QFileInfo(wanted).absolutePath())
        throw std::runtime_error("cannot create the session database " + options.databaseFile);
    if (!wanted.isEmpty() && QFileInfo(database_.Session.fileName()).absoluteFilePath() != wanted)
        counts_.notes.push_back("the session database " + options.databaseFile + " is held or damaged; rows went to " +
                                database_.Session.fileName().toStdString());

    model_.Database = &database_;
    model_.DatabaseLoggingEnabled = options.databaseLogging;
    // No team car is chosen in a headless replay (the program takes it from the user's settings);
    // otherwise the first car would stand in for it and be copied as the reference car.
    model_.TeamCarIndex = -1;
    SetClockOffset();
    rig_.LocalClock = [this] { return UtcDateTimeValue() + clockOffsetDays_; };
}

void FeedReplayer::SetClockOffset()
{
    clockOffsetDays_ = NowDateTimeValue() - UtcDateTimeValue();
}

FeedReplayer::~FeedReplayer()
{
    model_.Database = nullptr;
    database_.Session.close();
    database_.Weather.close();
}

void FeedReplayer::Feed(std::string_view text)
{
    buffer_.Append(text);
    Drain();
}

void FeedReplayer::Drain()
{
    SetClockOffset();
    SqlBatch batch(database_.Session);
    for (;;) {
        const FrontMessage front = PeekFrontMessage(buffer_);
        if (!front.complete) {
            // Text without any "$" can never become a message: it is dropped (and counted) rather
            // than kept to the end of the feed.
            if (!buffer_.DroppingLine() && buffer_.View().find('$') == std::string_view::npos) {
                counts_.droppedWithoutMessage += buffer_.Size();
                buffer_.Clear();
            }
            break;
        }
        int32_t result = FeedResult::NoMessage;
        QString failure;
        try {
            result = rig_.ProcessMessage(buffer_);
            if (result == FeedResult::NoMessage)
                failure = model_.StatusLine;
        } catch (const SqlError& error) {
            failure = QStringLiteral("*** Error in ProcessInput: ") + error.text();
        } catch (const std::exception& error) {
            failure = QStringLiteral("*** Error in ProcessInput: ") + QString::fromLocal8Bit(error.what());
        }
        CountMessage(front.letter, HasDecoder(front), result, failure);

        // A new session: a run number other than the one before (which was above 0), unless the
        // new one is 95.
        const int32_t runId = model_.CurrentSession.RunId;
        if (runId != previousRunId_ && previousRunId_ > 0 && runId != 95) {
            ClearPreviousSession(model_);
            ++counts_.newSessions;
        }
        previousRunId_ = runId;
    }
    try {
        batch.commit();
    } catch (const SqlError& error) {
        counts_.notes.push_back("*** Error in the session database: " + error.text().toStdString());
    }
}

void FeedReplayer::CountMessage(char letter, bool hasDecoder, int32_t result, const QString& failure)
{
    ++counts_.lines;
    ReplayTypeCounts& type = counts_.byType[ReplayCounts::TypeIndex(letter)];
    if (result == FeedResult::NoMessage) {
        ++counts_.failed;
        ++type.failed;
        if (counts_.firstFailures.size() < MaxListedFailures)
            counts_.firstFailures.push_back({counts_.lines, failure.toStdString()});
    } else if (!hasDecoder) {
        ++counts_.skipped;
        ++type.skipped;
    } else {
        ++type.decoded;
    }
}

void FeedReplayer::Finish()
{
    Drain();
    const std::string_view rest = buffer_.View();
    if (rest.find_first_not_of(" \t\r\n") != std::string_view::npos)
        counts_.notes.push_back("the last " + std::to_string(rest.size()) +
                                " bytes have no line end and were not decoded");
    if (counts_.droppedWithoutMessage > 0)
        counts_.notes.push_back(std::to_string(counts_.droppedWithoutMessage) +
                                " bytes held no \"$\" message and were dropped");
    buffer_.Clear();
}
