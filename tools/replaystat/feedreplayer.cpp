#include "replaystat/feedreplayer.h"

#include "feed/feeddispatch.h"
#include "feed/feedresult.h"
#include "model/competitorregistry.h"
#include "sessiondb/databasehelpers.h"
#include "sessiondb/sqlite.h"

#include <QFileInfo>

#include <mutex>
#include <stdexcept>

namespace {

bool HasDecoder(const DrainedMessage& message)
{
    if (message.DriverId)
        return DriverIdRule().Decoder != nullptr;
    const FeedTypeRule* rule = FindFeedTypeRule(message.Letter);
    return rule && rule->Decoder;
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
        // A file held longer than a second is not used: the rows go to a file beside it.
        if (!options.append && QFileInfo(wanted).size() > 0 && DatabaseFileHoldsRows(wanted, 1000))
            throw ReplayRefused("the session database " + options.databaseFile +
                                " already holds rows; give --append to add this replay's rows to them");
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
    diverted_ = !wanted.isEmpty() && QFileInfo(database_.Session.fileName()).absoluteFilePath() != wanted;
    if (diverted_)
        counts_.notes.push_back(
            "the session database " + options.databaseFile +
            " cannot be written (read-only, held by another program or damaged); the rows went to " +
            database_.Session.fileName().toStdString());

    model_.Database = &database_;
    model_.DatabaseLoggingEnabled = options.databaseLogging;

    // A replay that runs as fast as it can, with nothing to display and leave to clear a session
    // for the next one.
    loop_.hooks.replayLoaded = [] { return true; };
    loop_.hooks.replayWithoutDisplay = [] { return true; };
    options_.setChecked(ProgramOption::IgnoreNewSessionPrompt, true);
    // No window waits for its turn: a drain takes what the buffer holds in one commit.
    loop_.SetDrainSlice(std::chrono::milliseconds::zero());
    // The tool's one database stays open and keeps every session's rows.
    loop_.hooks.defaultDatabaseFileName = [] { return QString(); };
    loop_.hooks.openDatabaseFileName = [this] { return database_.Session.fileName(); };
    loop_.hooks.openSessionDatabase = [this](const QString&, bool) {
        model_.TrackModel.SectionLinesComplete = false; // as a database opened anew
    };
    loop_.OnMessage = [this](const DrainedMessage& message) { CountMessage(message); };
    loop_.OnCommitFailed = [this](const QString& error) {
        counts_.notes.push_back("*** Error in the session database: " + error.toStdString());
    };
    QObject::connect(&loop_, &InputLoop::dataCleared, [this] { ++counts_.newSessions; });
    // The session starts as the program's does: empty, its track status unknown until the feed
    // gives a flag, so a crossing before any flag opens no lap in either.
    ResetSessionInfo(model_);
    // No team car is chosen in a headless replay (the program takes it from the user's settings);
    // otherwise the first car would stand in for it and be copied as the reference car.
    model_.TeamCarIndex = -1;
}

FeedReplayer::~FeedReplayer()
{
    model_.Database = nullptr;
    database_.Session.close();
    database_.Weather.close();
}

void FeedReplayer::Feed(std::string_view text)
{
    input_.Append(text);
    Drain();
}

bool FeedReplayer::HasCompleteMessage()
{
    const std::lock_guard<std::mutex> lock(input_.InputLock);
    const FeedBuffer& buffer = input_.InputBuffer;
    if (buffer.DroppingLine())
        return !buffer.IsEmpty(); // the rest of a line too long to be a message: the decoder drops it
    size_t length = 0;
    PeekNextMessage(buffer, length);
    if (length > 0)
        return true;
    // A line already longer than any message is dropped as far as it has arrived.
    const std::string_view text = buffer.View();
    const size_t dollar = text.find('$');
    return dollar != std::string_view::npos && text.size() - dollar > MaxFeedLineBytes;
}

void FeedReplayer::DropTextWithoutMessage()
{
    const std::lock_guard<std::mutex> lock(input_.InputLock);
    FeedBuffer& buffer = input_.InputBuffer;
    if (!buffer.DroppingLine() && buffer.View().find('$') == std::string_view::npos) {
        counts_.droppedWithoutMessage += buffer.Size();
        buffer.Clear();
    }
}

void FeedReplayer::Drain()
{
    // A drain ends early at a message that yields -1; the next one goes on behind it.
    while (HasCompleteMessage()) {
        const size_t before = input_.Size();
        loop_.ProcessFeedInput();
        if (input_.Size() == before)
            break; // nothing taken: the loop does not decode now
    }
    // Text without any "$" can never become a message: it is dropped (and counted) rather than
    // kept to the end of the feed.
    DropTextWithoutMessage();
}

void FeedReplayer::CountMessage(const DrainedMessage& message)
{
    ++counts_.lines;
    ReplayTypeCounts& type = counts_.byType[ReplayCounts::TypeIndex(message.Letter)];
    if (message.Result == FeedResult::NoMessage) {
        ++counts_.failed;
        ++type.failed;
        const QString failure = message.Failure.isEmpty()
                                    ? model_.StatusLine
                                    : QStringLiteral("*** Error in ProcessInput: ") + message.Failure;
        if (counts_.firstFailures.size() < MaxListedFailures)
            counts_.firstFailures.push_back({counts_.lines, failure.toStdString()});
    } else if (!HasDecoder(message)) {
        ++counts_.skipped;
        ++type.skipped;
    } else {
        ++type.decoded;
    }
}

void FeedReplayer::Finish()
{
    Drain();
    // Writes of the last drain that failed on the database thread are reported with the rest.
    try {
        database_.Session.finishWrites();
    } catch (const SqlError& error) {
        counts_.notes.push_back("*** Error in the session database: " + error.text().toStdString());
    }
    const std::lock_guard<std::mutex> lock(input_.InputLock);
    const std::string_view rest = input_.InputBuffer.View();
    if (rest.find_first_not_of(" \t\r\n") != std::string_view::npos)
        counts_.notes.push_back("the last " + std::to_string(rest.size()) +
                                " bytes have no line end and were not decoded");
    if (counts_.droppedWithoutMessage > 0)
        counts_.notes.push_back(std::to_string(counts_.droppedWithoutMessage) +
                                " bytes held no \"$\" message and were dropped");
    input_.InputBuffer.Clear();
}
