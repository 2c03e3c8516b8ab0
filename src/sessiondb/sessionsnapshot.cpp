#include "sessiondb/sessionsnapshot.h"

#include "model/bests.h"
#include "model/bestsections.h"
#include "model/classes.h"
#include "model/classpositions.h"
#include "model/classrank.h"
#include "model/competitorregistry.h"
#include "model/deltas.h"
#include "model/lapchart.h"
#include "model/lapsled.h"
#include "model/lapvalues.h"
#include "model/rankorders.h"
#include "model/rollinglap.h"
#include "model/runningorder.h"
#include "model/sessionbounds.h"
#include "model/trackrebuild.h"
#include "sessiondb/linecrossinglog.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/stintrows.h"
#include "sessiondb/veskdynamic.h"
#include "shared/filenames.h"
#include "shared/urltext.h"

#include <QBuffer>
#include <QDate>
#include <QThread>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace {

constexpr TVeskDynamicOptions kSnapshotOptions = vdoAnsiStringCodePage;

// A snapshot that cannot be read; what() names the block and the fault.
class SnapshotDamage : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A snapshot of more than a session can hold (sessionbounds.h); what() says what.
class SnapshotBeyondBounds : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct SnapshotBlocks
{
    TTrackData Track;
    TSessionInfo Session;
    ArrayOfCompetitors Competitors;
    ArrayOfFlagInfo Flags;
};

// A block, refused as soon as what it holds passes SessionCarsBudgetBytes (`beyond` says what
// passed it).
template <class T> void ReadBlock(QIODevice& stream, T& value, const char* name, const char* beyond)
{
    try {
        if (!TVeskDynamic::ReadFrom(stream, value, SessionSnapshotVersion, false, SessionCarsBudgetBytes)) {
            const QByteArray header = stream.peek(4).toHex(' ');
            throw SnapshotDamage(std::string(name) + " block: unsupported header " + header.toStdString());
        }
    } catch (const EVeskDynamicBudget&) {
        throw SnapshotBeyondBounds(std::string(beyond) + " take more than " +
                                   std::to_string(SessionCarsBudgetBytes >> 20) + " MiB");
    } catch (const EVeskDynamic& e) {
        throw SnapshotDamage(std::string(name) + " block: " + e.what());
    }
}

// The car count at the head of the competitors block, refused before a car is read when it is
// more than a session holds (a block in the snapshot's own format: its header, then the 8-byte
// count). A count of more cars than the bytes left could hold is damage, which the reader reports.
void CheckCarCountAhead(QIODevice& stream)
{
    const QByteArray head = stream.peek(12);
    if (head.size() < 12)
        return;
    const std::optional<TVeskDynamicOptions> options =
        TVeskDynamic::HeaderOptions(std::string_view(head.constData(), 4), SessionSnapshotVersion);
    if (!options || *options != kSnapshotOptions)
        return;
    int64_t count = 0;
    std::memcpy(&count, head.constData() + 4, sizeof count);
    static const qint64 emptyCar = std::max<qint64>(1, TVeskDynamic::GetSize(TCompetitorInfo(), kSnapshotOptions));
    if (count > (stream.bytesAvailable() - head.size()) / emptyCar)
        return;
    if (const QString fault = CarCountFault(count); !fault.isEmpty())
        throw SnapshotBeyondBounds(fault.toStdString());
}

SnapshotBlocks ReadBlocks(QIODevice& stream)
{
    SnapshotBlocks blocks;
    ReadBlock(stream, blocks.Track, "track", "the track's sections and timing lines");
    ReadBlock(stream, blocks.Session, "session", "the session's lists");
    CheckCarCountAhead(stream);
    ReadBlock(stream, blocks.Competitors, "competitors", "the cars' laps with their sections and crossings");
    ReadBlock(stream, blocks.Flags, "flag history", "the flag periods");
    if (!stream.atEnd())
        throw SnapshotDamage(std::to_string(stream.bytesAvailable()) + " bytes after the flag history block");
    if (const QString fault = SessionBoundsFault(blocks.Competitors); !fault.isEmpty())
        throw SnapshotBeyondBounds(fault.toStdString());
    return blocks;
}

// The steps whose failure is noted and passed over; any other step's failure ends the load.
template <class Step> void Guarded(QStringList& notes, const char* name, Step&& step)
{
    try {
        step();
    } catch (const std::exception& e) {
        notes << QStringLiteral("*** Error in ") + QLatin1String(name) + QStringLiteral(": ") +
                     QString::fromUtf8(e.what());
    }
}

// The blocks take the place of the copy's session, which starts as a fresh session would: what
// belonged to the old one and is neither in the file nor recomputed below (crossing logs,
// announcements, the replayed moment, telemetry of the old cars) is emptied, and so are the
// orderings, the class tables and every competitor index held elsewhere, which counted the old
// list (the new cars' class indexes follow the class table of the session that was saved). The
// options, the settings and the team car's number stay.
void InstallBlocks(RaceModel& staged, SnapshotBlocks&& blocks)
{
    ClearCompetitors(staged);
    staged.ProjectedClassTable.clear();
    staged.LapChartOrders.clear();
    staged.LapLeaderLaps.clear();
    staged.Announcements.clear();
    staged.LapDetailsList.clear();
    staged.TimeLineCrossings.clear();
    staged.CrossingHistory.Clear();
    staged.SessionBestSections = {};
    staged.LeaderLastLap = {};
    staged.SessionAverageSections = {};
    staged.ReplayState = {};
    staged.TelemetryLog.clear();

    staged.TrackModel = std::move(blocks.Track);
    staged.CurrentSession = std::move(blocks.Session);
    staged.CompetitorList = std::move(blocks.Competitors);
    staged.FlagHistory = std::move(blocks.Flags);
    staged.CompetitorNumbers.Rebuild(staged.CompetitorList);
    RecountMostLapsLed(staged);
}

void RecomputePerCar(RaceModel& staged)
{
    for (qsizetype i = 0; i < staged.CompetitorList.size(); ++i) {
        TCompetitorInfo& car = staged.CompetitorList[i];
        if (!car.ClassName.isEmpty())
            car.ClassIndex = FindClass(staged, car.ClassName, true);
        // A car with no other timed lap than its fast lap keeps its second fastest lap.
        RecomputeLapValues(staged, car, SecondFastRule::TimedLapOnly);
        RecalculateBestSections(staged, car, -1);
        DeriveLiveDeltaKnown(staged, car);
    }
}

// A car's gaps to the leader and to the car ahead as the session file holds them: the feed's,
// which the running order's recount from elapsed times does not give again.
struct SavedGaps
{
    QString DiffText;
    QString GapText;
    int32_t LapsBehindLeader = 0;
    int64_t TimeBehindLeader = 0;
    int32_t LapsBehindNext = 0;
    int64_t TimeBehindNext = 0;
};

QList<SavedGaps> TakeGaps(const ArrayOfCompetitors& cars)
{
    QList<SavedGaps> gaps;
    gaps.reserve(cars.size());
    for (const TCompetitorInfo& car : cars)
        gaps.append({car.DiffText, car.GapText, car.LapsBehindLeader, car.TimeBehindLeader, car.LapsBehindNext,
                     car.TimeBehindNext});
    return gaps;
}

void PutBackGaps(ArrayOfCompetitors& cars, const QList<SavedGaps>& gaps)
{
    for (qsizetype i = 0; i < cars.size() && i < gaps.size(); ++i) {
        TCompetitorInfo& car = cars[i];
        const SavedGaps& saved = gaps.at(i);
        car.DiffText = saved.DiffText;
        car.GapText = saved.GapText;
        car.LapsBehindLeader = saved.LapsBehindLeader;
        car.TimeBehindLeader = saved.TimeBehindLeader;
        car.LapsBehindNext = saved.LapsBehindNext;
        car.TimeBehindNext = saved.TimeBehindNext;
    }
}

// Everything derived from the laps, on the copy; `step` names the step that is running.
void Recompute(RaceModel& staged, QStringList& log, const char*& step)
{
    step = "RebuildTrack";
    RebuildTrack(staged, true);
    Guarded(log, "UpdateClassRank", [&] { UpdateClassRank(staged); });
    staged.setViewSource(ViewSource::Live);
    staged.ViewSession = staged.CurrentSession;
    const QList<SavedGaps> gaps = TakeGaps(staged.CompetitorList);
    // The running order of the live program where the file holds the cars' places (the feed's,
    // which a recount from laps and elapsed times does not give again: cars in the pit lane
    // without a time, equal times); recounted when no car holds one.
    Guarded(log, "ComputeRunningOrder", [&] {
        if (!PlaceByPosition(staged))
            ComputeRunningOrder(staged);
    });
    PutBackGaps(staged.CompetitorList, gaps);
    // The overall order of the live program where the file holds its ranks.
    Guarded(log, "ComputeOverallRank", [&] {
        if (!PlaceByOverallRank(staged))
            ComputeOverallRank(staged);
    });
    Guarded(log, "ComputeClassPositions", [&] { ComputeClassPositions(staged); });
    step = "UpdateLapChartOrders";
    UpdateLapChartOrders(staged, true); // sized for the session's laps, every lap rebuilt
    Guarded(log, "RecalculateBests", [&] { RecalculateBests(staged); });
    step = "the per-car recomputation";
    RecomputePerCar(staged);
    Guarded(log, "RecalculateDeltas", [&] { RecalculateDeltas(staged); });
    step = "FindBiggestMover";
    staged.BiggestMover = FindBiggestMover(staged);
}

// Opens the session's database for the copy and writes its rows in one transaction. On a
// failure the database the model used before is opened again, and the error goes on.
void WriteDatabase(RaceModel& staged, const SnapshotLoadHooks& hooks, SessionSnapshotResult& result, const char*& step)
{
    SessionDatabase& db = TheSessionDatabase();
    const bool wasOpen = db.Session.isOpen();
    const QString previousFile = db.Session.fileName();
    try {
        step = "CreateSessionDatabase";
        const SessionDatabaseResult opened =
            CreateSessionDatabase(staged, SessionDatabaseFileName(staged.CurrentSession), false);
        result.Messages = opened.Messages;
        if (!opened.TablesPrepared)
            return; // the messages tell the user; there are no tables to write to
        SqlTransaction transaction(db.Session);
        if (hooks.Confirm && hooks.Confirm(SaveLineCrossingsQuestion())) {
            step = "SaveLineCrossings";
            if (hooks.Caption)
                hooks.Caption(QStringLiteral("Saving Line Crossings to database."));
            SaveLineCrossings(staged, hooks.Caption);
            if (hooks.Caption)
                hooks.Caption(QStringLiteral("Saved Line Crossings to database."));
        }
        step = "SyncStintsTable";
        SyncStintsTable(staged, false);
        transaction.commit();
    } catch (...) {
        try {
            if (wasOpen) {
                CreateSessionDatabase(db, previousFile, false);
            } else {
                db.Session.close();
                db.Weather.close();
            }
        } catch (const std::exception&) {
            // The load's own error is the one to report.
        }
        throw;
    }
}

} // namespace

QString DamagedSessionFileReason()
{
    return QStringLiteral("damaged or unsupported session file");
}

QString SessionBeyondBoundsReason(const QString& fault)
{
    return QStringLiteral("more than a session can hold: ") + fault;
}

QString SaveLineCrossingsQuestion()
{
    return QStringLiteral("Save Line Crossing Log? Used with Line Chart");
}

bool WriteSessionSnapshot(const RaceModel& model, QIODevice& stream, QString* reason)
{
    const qint64 start = stream.pos();
    try {
        TVeskDynamic::WriteTo(stream, model.TrackModel, SessionSnapshotVersion, kSnapshotOptions, true);
        // Manufacturer points hold variants, which the format cannot store: the file gets an
        // empty list and the live session keeps its points.
        TSessionInfo session = model.CurrentSession;
        session.ManufacturerPoints.clear();
        TVeskDynamic::WriteTo(stream, session, SessionSnapshotVersion, kSnapshotOptions, true);
        TVeskDynamic::WriteTo(stream, model.CompetitorList, SessionSnapshotVersion, kSnapshotOptions, true);
        TVeskDynamic::WriteTo(stream, model.FlagHistory, SessionSnapshotVersion, kSnapshotOptions, true);
        return true;
    } catch (const std::exception& e) {
        if (auto* buffer = qobject_cast<QBuffer*>(&stream)) {
            buffer->buffer().truncate(start);
            buffer->seek(start);
        }
        if (reason)
            *reason = QStringLiteral("The session could not be written: ") + QString::fromUtf8(e.what());
        return false;
    }
}

StagedSession StageSessionSnapshot(std::unique_ptr<RaceModel> staged, QIODevice& stream,
                                   const std::function<void()>& blocksRead)
{
    StagedSession result;
    SnapshotBlocks blocks;
    try {
        blocks = ReadBlocks(stream);
    } catch (const SnapshotBeyondBounds& e) {
        result.Result.Reason = SessionBeyondBoundsReason(QString::fromUtf8(e.what()));
        result.Result.Detail = result.Result.Reason;
        return result;
    } catch (const std::exception& e) {
        result.Result.Reason = DamagedSessionFileReason();
        result.Result.Detail = QString::fromUtf8(e.what());
        return result;
    }
    if (blocksRead)
        blocksRead();

    const char* step = "reading the session";
    try {
        // The copy belongs to this thread meanwhile, and writes no rows while it is made ready: its
        // database is the session's own, opened when the model takes it.
        staged->setOwnerThread(QThread::currentThread());
        staged->Database = nullptr;
        InstallBlocks(*staged, std::move(blocks));
        for (const TCompetitorInfo& car : std::as_const(staged->CompetitorList))
            result.CarsAsFiled << car.Number;
        Recompute(*staged, result.Notes, step);
        result.Model = std::move(staged);
        result.Result.Ok = true;
    } catch (const std::exception& e) {
        result.Result.Reason = QStringLiteral("The session could not be loaded.");
        result.Result.Detail = QLatin1String(step) + QStringLiteral(": ") + QString::fromUtf8(e.what());
        result.Notes << QStringLiteral("*** Error in ApplySessionSnapshot: ") + result.Result.Detail;
    }
    return result;
}

SessionSnapshotResult AdoptStagedSession(RaceModel& model, StagedSession&& staged, const SnapshotLoadHooks& hooks)
{
    for (const QString& note : std::as_const(staged.Notes))
        model.DebugLog.writeLine(note);
    SessionSnapshotResult result = std::move(staged.Result);
    if (!result.Ok || !staged.Model) {
        result.Ok = false;
        return result;
    }
    const char* step = "CreateSessionDatabase";
    try {
        staged.Model->setOwnerThread(QThread::currentThread());
        staged.Model->Database = model.Database;
        WriteDatabase(*staged.Model, hooks, result, step);
        model.AdoptState(std::move(*staged.Model));
        staged.Model.reset();
        result.Ok = true;
    } catch (const std::exception& e) {
        result.Ok = false;
        result.Reason = QStringLiteral("The session could not be loaded.");
        result.Detail = QLatin1String(step) + QStringLiteral(": ") + QString::fromUtf8(e.what());
        model.DebugLog.writeLine(QStringLiteral("*** Error in ApplySessionSnapshot: ") + result.Detail);
    }
    return result;
}

SessionSnapshotResult ApplySessionSnapshot(RaceModel& model, QIODevice& stream, const SnapshotLoadHooks& hooks)
{
    return AdoptStagedSession(model, StageSessionSnapshot(model.StagingCopy(), stream), hooks);
}

namespace {

// What tells a session apart from the other sessions of its event in its database's name: its
// code, or for a session the feed never named (no code) its start, "yyyy-MM-dd hh-mm-ss". Every row
// of such a session carries the same empty code, so two of them in one database (two unnamed
// sessions of an event loaded in turn) could not be told apart: their crossings and stints would
// mix, and a crossing of one at the same elapsed time as one of the other would take its row.
QString SessionNamePart(const TSessionInfo& session)
{
    constexpr double LastDay = 2958466; // 1 January 10000
    const double start = session.StartDateTime;
    if (!session.SessionCode.isEmpty() || !(start >= 1 && start < LastDay))
        return session.SessionCode;
    const double day = std::floor(start);
    const int seconds = std::min(int(std::lround((start - day) * 86400.0)), 86399);
    const QDate date = QDate(1899, 12, 30).addDays(qint64(day));
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           QTime(0, 0).addSecs(seconds).toString(QStringLiteral("hh-mm-ss"));
}

} // namespace

QString SessionDatabaseFileName(const TSessionInfo& session)
{
    const QString extension = QStringLiteral(".abs");
    QString stem = SafeFileName(session.EventName + QLatin1Char('_') + SessionNamePart(session) + extension);
    stem.chop(extension.size()); // the extension survives SafeFileName unchanged
    for (QChar& c : stem) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    while (!stem.isEmpty() && !SafeDownloadName(stem + extension))
        stem.chop(stem.size() > 1 && stem.back().isLowSurrogate() ? 2 : 1);
    return stem + extension;
}
