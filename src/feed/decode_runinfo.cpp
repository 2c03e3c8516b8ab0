#include "feed/decoders.h"

#include "feed/feedresult.h"
#include "feed/tallyrig.h"
#include "model/racemodel.h"
#include "model/sessionseries.h"
#include "model/timeunits.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sessioninforows.h"
#include "shared/timetext.h"

#include <exception>

namespace {

const QString SessionInfoName = QStringLiteral("SessionInfo");

// What one run-information message says about the session.
struct RunInformation
{
    QString Code; // the session code the session is keyed by after this message
    QString EventName;
    QString EventShortName;
    QString RunName;
    QString RunType;
    std::string_view StartTime; // Unix seconds, hexadecimal
};

// The session code: the one sent, one made up from the series and run name when a run without a
// code goes on, or "new" when a new run comes under the code of the last one.
QString SessionCodeOf(TSessionInfo& session, std::string_view sent, int32_t previousRun, int32_t run)
{
    QString code = FeedText(sent);
    if (previousRun == 0 || previousRun == run) {
        if (code.isEmpty() && session.Series != NoSeries)
            code = session.Series + QLatin1Char('_') + session.RunName;
    } else {
        if (code.isEmpty())
            session.Series = NoSeries;
        if (session.SessionCode == code)
            code = QStringLiteral("new");
    }
    return code;
}

// Keeps one SessionInfo row per session code. A row that cannot be written (no readable start
// time, a database failure) is left out with a note; the session is kept all the same.
void WriteRunColumns(FeedContext& context, const RunInformation& run)
{
    if (!context.Database || !context.Model.DatabaseLoggingEnabled)
        return;
    SqlTable* table = context.Database->SessionInfoTable.get();
    if (!table)
        return;
    try {
        if (table->tableName() != SessionInfoName) {
            table->close();
            table->setTableName(SessionInfoName);
            table->open();
        }
        if (!table->isOpen())
            return; // a closed table gets no row
        const double start = UnixSecondsToDateTime(ParseFeedInt(run.StartTime, true));
        SessionInfoRow row;
        row.SessionCode = run.Code;
        row.EventName = run.EventName;
        row.EventShortName = run.EventShortName;
        row.RunName = run.RunName;
        row.RunType = run.RunType;
        row.StartDateTime = start;
        row.TimeDivisor = SessionTimeDivisor(context.Model.CurrentSession);
        WriteSessionInfoRow(*table, row);
    } catch (const std::exception& failure) {
        context.Model.StatusLine +=
            QStringLiteral(" SessionInfo row not written: ") + QString::fromUtf8(failure.what());
    }
}

} // namespace

int32_t RunIdOfRunInformation(const FeedFields& fields)
{
    return ParseFeedInt(fields[2], true);
}

bool StartsNewRun(int32_t previousRunId, int32_t runId)
{
    return previousRunId > 0 && runId != 95 && runId != previousRunId;
}

bool StartsOtherSession(int32_t previousRunId, const QString& previousSessionCode, bool carsHeld, int32_t runId,
                        const QString& sessionCode)
{
    if (previousRunId > 0)
        return StartsNewRun(previousRunId, runId);
    return runId > 0 && runId != 95 && carsHeld && !previousSessionCode.isEmpty() && previousSessionCode != sessionCode;
}

RunNaming RunNamingOf(const TSessionInfo& session)
{
    return {session.SessionCode, session.EventName, session.EventShortName, session.RunName,
            session.RunType,     session.Title,     session.Series};
}

void PutRunNaming(TSessionInfo& session, const RunNaming& naming)
{
    session.SessionCode = naming.SessionCode;
    session.EventName = naming.EventName;
    session.EventShortName = naming.EventShortName;
    session.RunName = naming.RunName;
    session.RunType = naming.RunType;
    session.Title = naming.Title;
    session.Series = naming.Series;
}

// $R: names the running session. Fields: 2 run number (hexadecimal), 3 session code, 4 event
// name, 5 event short name, 6 run name, then either 7 run type and 8 start time, or (when a
// field follows field 8) 8 run type and 9 start time.
int32_t DecodeRunInformation(FeedContext& context)
{
    const FeedFields& fields = context.Message;
    TSessionInfo& session = context.Model.CurrentSession;
    const bool longLayout = fields.Count() > 9;

    const int32_t run = RunIdOfRunInformation(fields); // nothing is changed when it cannot be read
    const int32_t previousRun = session.RunId;
    session.RunId = run;

    RunInformation info;
    info.Code = SessionCodeOf(session, fields[3], previousRun, run);
    if (!info.Code.isEmpty() && info.Code != session.SessionCode)
        session.SessionCode = info.Code;
    info.EventName = FeedText(fields[4]);
    info.EventShortName = fields[5].empty() ? QStringLiteral("X") : FeedText(fields[5]);
    info.RunName = FeedText(TrimFeedText(fields[6]));
    info.RunType = FeedText(longLayout ? fields[8] : fields[7]);
    info.StartTime = longLayout ? fields[9] : fields[8];

    session.EventName = info.EventName;
    session.EventShortName = info.EventShortName;
    // "OverRide Session" keeps the run name and type given by the user.
    if (!context.Tallyrig.Switches[SwitchOverrideSession]) {
        session.RunName = info.RunName;
        session.RunType = info.RunType;
        session.Title = QLatin1Char(' ') + info.RunName;
    }
    if (session.StartTimeOfDay < 0)
        session.StartTimeOfDay = 0;
    try {
        context.Tallyrig.RunStartDateTime = UnixSecondsToDateTime(ParseFeedInt(info.StartTime, true));
    } catch (const std::exception&) {
        context.Tallyrig.RunStartDateTime = 0; // the run gave no start that can be read
    }

    WriteRunColumns(context, info);
    return FeedResult::None;
}
