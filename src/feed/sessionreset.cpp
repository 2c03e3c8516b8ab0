// The session reset and its neighbours: ClearData, UpdateTrackDefinition, SetSessionCode,
// InjectFeedLine and the "New Track" and "New Weather" commands.

#include "feed/inputloop.h"

#include "feed/decodersettings.h"
#include "feed/rawlogtail.h"
#include "feed/sessioncaption.h"
#include "feed/tallyrig.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "model/sessionseries.h"
#include "model/tracklookups.h"
#include "model/trackrebuild.h"
#include "sessiondb/databasehelpers.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sessionsnapshot.h"
#include "sessiondb/sqlite.h"
#include "sessiondb/trackdefinition.h"
#include "shared/apppaths.h"
#include "shared/filenames.h"
#include "shared/inifile.h"
#include "shared/sysinfo.h"

#include <QFileInfo>

#include <exception>

namespace {

// The program's default session database: DatabaseFolder + the program file's name with ".abs".
QString ProgramDefaultDatabaseFileName()
{
    return DatabaseFolder + ChangeFileExt(QFileInfo(ProgramFilePath()).fileName(), QStringLiteral(".abs"));
}

bool SameFilePath(const QString& a, const QString& b)
{
    return !a.isEmpty() && !b.isEmpty() && QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

// The session as its database is named: a session the feed never named (no code, or the forced
// "new" of a run under the code of the one before) is named by its start, as a loaded session file
// of one is (SessionDatabaseFileName): the start its run message gave, else the session's own,
// else now. Two such runs of one event would otherwise share one file, and the second would empty
// the first's.
TSessionInfo SessionNaming(const RaceModel& model, double runStart, double now)
{
    TSessionInfo naming = model.CurrentSession;
    if (!naming.SessionCode.isEmpty() && naming.SessionCode != QLatin1String("new"))
        return naming;
    naming.SessionCode.clear();
    if (runStart >= 1)
        naming.StartDateTime = runStart;
    else if (!(naming.StartDateTime >= 1))
        naming.StartDateTime = now;
    return naming;
}

QString FilterCaption(const QString& filter)
{
    return filter.isEmpty() ? QStringLiteral("Filter Session (disabled)")
                            : QStringLiteral("Filter Session (") + filter + QLatin1Char(')');
}

void ClearLap(TLapTimes& lap)
{
    lap.LapTime = 0;
    lap.Sections.clear();
}

// The session's own database takes over from the open default one: a new or emptied file starts
// as a copy of it, so that the rows of the session's first messages, written before its track
// message named the session (its event, run and start among them), stay with the session. True
// when the file now holds them (it is then opened as it is); false when it is to be opened as
// asked, the copy having failed (logged) or not being wanted.
bool CarryRowsToSessionFile(RaceModel& model, const QString& fileName, bool empty)
{
    SessionDatabase* database = model.Database;
    if (!database || !database->Session.isOpen() || database->InMemory || (!empty && QFileInfo::exists(fileName)) ||
        SameFilePath(database->Session.fileName(), fileName))
        return false;
    const QString from = database->Session.fileName();
    database->Session.close(); // commits what the drain wrote so far
    try {
        CopyDatabaseFile(from, fileName);
        return true;
    } catch (const SqlError& error) {
        model.DebugLog.writeLine(QStringLiteral("*** Error in UpdateTrackDefinition: ") + error.text());
        return false;
    }
}

} // namespace

QString InputLoop::DefaultDatabaseFileName() const
{
    return hooks.defaultDatabaseFileName ? hooks.defaultDatabaseFileName() : ProgramDefaultDatabaseFileName();
}

QString InputLoop::OpenDatabaseFileName() const
{
    if (hooks.openDatabaseFileName)
        return hooks.openDatabaseFileName();
    return model_.Database && model_.Database->Session.isOpen() ? model_.Database->Session.fileName() : QString();
}

// Opens the file as the model's session database; messages of the database go to the user,
// failures of its final opens are thrown (SqlError).
void InputLoop::OpenSessionDatabase(const QString& fileName, bool empty)
{
    if (hooks.openSessionDatabase) {
        hooks.openSessionDatabase(fileName, empty);
        return;
    }
    const SessionDatabaseResult result = CreateSessionDatabase(model_, fileName, empty);
    for (const QString& message : result.Messages)
        ShowPromptMessage(Prompts, message, PromptMessageKind::Error);
}

// The model side of ClearData: every car, ordering, crossing and lap list of the session, the
// session record, the track's sections and lines, the team car's laps and what the display was
// told. The caller holds InputLock.
void InputLoop::ClearModel()
{
    model_.assertWriter();
    decodedTail_.Clear(); // the session's text ends here
    tailToStore_ = false;
    ClearCompetitors(model_); // the cars, every ordering (the track and pit-lane orders too), the classes
    model_.TimeLineCrossings.clear();
    model_.CrossingHistory.Clear();
    ResetSessionInfo(model_);
    TSessionInfo& session = model_.CurrentSession;
    session.LastFlagChangeElapsed = 0;
    session.ManufacturerPoints.clear();
    model_.LapChartOrders.clear();
    model_.LapLeaderLaps.clear();
    ClearLap(model_.SessionBestSections);
    ClearLap(model_.LeaderLastLap);
    ClearLap(model_.SessionAverageSections);
    // The previous session's flag periods and race-control messages would pass for the new
    // session's: a message numbered like an old one with the same text would be taken for a
    // repeat and not shown.
    model_.FlagHistory.clear();
    model_.Announcements.clear();
    model_.TelemetryLog.clear();
    model_.ClassTexts = ClassTextCache();

    TTrackData& track = model_.TrackModel;
    track.Sections.clear();
    track.SpeedTraps.clear();
    track.TimeLines.clear();
    track.LastTrackMessage.clear();
    track.LastTimelineMessage.clear();
    track.SectionCount = 0;
    track.LapSectionCount = 0;
    track.SpeedTrapCount = 0; // the sector count stays
    // The control lines the feed named for the session before are not the next track's: a name
    // that track also has (the start/finish line taken for the pit's) would stand for its own line
    // and ask the map to turn to a pit line it cannot place. The next track starts from the names
    // the program starts with, unless a track definition file names them.
    if (!track.CustomDefined) {
        SetStartingControlNames(track);
        track.StartLine.clear();
    }
    model_.MinimumSectionTimes.clear();

    model_.ReferenceCompetitor.Laps = 0;
    model_.TeamCarIndex = -1;
    model_.LapDetailsList.clear();
    rig_.RecordingBegins = false;
    rig_.RunStartDateTime = 0;

    model_.Changes.markReset();
    model_.Changes.markSession(SessionChangeInfo | SessionChangeFlags | SessionChangeTrack |
                               SessionChangeAnnouncements);
}

void InputLoop::FollowDefaultDatabase()
{
    keepDecodedText_ = SameFilePath(OpenDatabaseFileName(), DefaultDatabaseFileName());
    if (!keepDecodedText_)
        std::string().swap(keptText_);
}

void InputLoop::KeepDecodedText(std::string_view text)
{
    if (keptText_.size() + text.size() > KeptTextLimit) {
        model_.DebugLog.writeLine(QStringLiteral("*** Text decoded into the default database is no longer kept: "
                                                 "more than %1 MB")
                                      .arg(KeptTextLimit >> 20));
        keepDecodedText_ = false;
        std::string().swap(keptText_);
        return;
    }
    keptText_.append(text);
}

std::string InputLoop::TakeTextDecodedIntoDefault()
{
    std::string text;
    text.swap(keptText_);
    return text;
}

size_t InputLoop::FeedAgain(std::string_view text, std::string_view storedTail, std::string_view logTail)
{
    const std::lock_guard<std::mutex> lock(input_.InputLock);
    FeedBuffer& buffer = input_.InputBuffer;
    std::string fed(text);
    fed.append(buffer.View());
    const StoredTextEnd storedEnd = FindStoredTextEnd(fed, storedTail);
    const size_t stored = storedEnd.Length;
    const std::string_view rest = std::string_view(fed).substr(stored);
    // The log's lines past the stored text come first; those the text fed on holds as well (the
    // log's last lines, written again by this program or sent again by the server) only once.
    const std::string_view placed = logTail.substr(0, LogTailNotFedAgain(logTail, rest));
    // What follows the stored text continues it; without it, nothing is known to come before.
    decodedTail_.Reset(stored > 0 || !logTail.empty() ? storedTail : std::string_view());
    if (stored > 0)
        model_.DebugLog.writeLine(QStringLiteral("Restore: %1 bytes of the feed fed again are already stored, "
                                                 "skipped")
                                      .arg(qulonglong(stored)));
    if (!logTail.empty())
        model_.DebugLog.writeLine(QStringLiteral("Restore: %1 bytes of the raw log past the stored text decoded "
                                                 "(%2 bytes of it come again in the feed)")
                                      .arg(qulonglong(placed.size()))
                                      .arg(qulonglong(logTail.size() - placed.size())));
    std::string next;
    next.reserve(placed.size() + rest.size());
    next.append(placed);
    next.append(rest);
    buffer.Clear();
    buffer.Append(next);
    return storedEnd.Places;
}

void InputLoop::ClearData(bool fromCommand)
{
    // Waits for a decoding on the worker to end; from inside a drain the drain's own turn counts.
    const InputBusyScope busy(input_);
    emit dataClearing();
    {
        const std::lock_guard<std::mutex> lock(input_.InputLock);
        ClearModel();
    }
    LapCompletedCars.clear();

    try {
        OpenSessionDatabase(DefaultDatabaseFileName(), true);
    } catch (const SqlError& error) {
        model_.DebugLog.writeLine(QStringLiteral("*** Error in ClearData: ") + error.text());
        ShowPromptMessage(Prompts, CouldNotCreateDatabaseMessage(), PromptMessageKind::Error);
    }
    // What was kept belongs to the session before.
    std::string().swap(keptText_);
    FollowDefaultDatabase();

    if (options_.isChecked(ProgramOption::ResetOnNewSession)) {
        LiveSectionColumns = 12;
        emit liveSectionColumnsRequested(12);
    }
    announcements_.clear();
    // The bars over the track maps showed the cleared session's last race-control message.
    emit announcementShown(QString());
    emit dataCleared(fromCommand);
}

void InputLoop::LayOutLiveSections()
{
    const TTrackData& track = model_.TrackModel;
    if (track.LapSectionCount + track.SpeedTrapCount > 0) {
        const int columns = 2 * track.SectionCount + 12;
        if (LiveSectionColumns != columns) {
            LiveSectionColumns = columns;
            emit liveSectionColumnsRequested(columns);
            if (hooks.trackMapExists && hooks.trackMapExists())
                CheckControlLines();
        }
    }
    if (options_.isChecked(ProgramOption::ResetOnNewSession)) {
        const int columns = std::max(12, 2 * track.SectionCount + 12);
        if (LiveSectionColumns != columns) {
            LiveSectionColumns = columns;
            emit liveSectionColumnsRequested(columns);
        }
        emit liveSectionLayoutRequested(true);
    } else {
        emit liveSectionLayoutRequested(false);
    }
}

void InputLoop::UpdateTrackDefinition(bool emptyDatabase)
{
    model_.assertWriter();
    TTrackData& track = model_.TrackModel;
    TSessionInfo& session = model_.CurrentSession;
    if (track.CustomDefined)
        return; // the track comes from its track definition file
    if (session.SessionCode.isEmpty() && session.Series != NoSeries)
        session.SessionCode = session.Series + QLatin1Char('_') + session.RunName;
    const bool replaying = ReplayLoaded() || (hooks.replayRemoteVisible && hooks.replayRemoteVisible());

    if (!session.SessionCode.isEmpty() && session.SessionCode != QLatin1String("new")) {
        LayOutLiveSections();
        emit captionRequested(SessionWindowCaption(track, session, replaying));
    }

    // The session's own database, while the default one is open: a database the user chose
    // stays open.
    const QString extension = QStringLiteral(".abs");
    QString base = SessionDatabaseFileName(SessionNaming(model_, rig_.RunStartDateTime, DateTimeValue(Clock())));
    base.chop(extension.size());
    QString file = DatabaseFolder + base + extension;
    bool empty = emptyDatabase;
    if (replaying && QFileInfo::exists(file)) {
        // A replay over a recorded session keeps the recorded database as it is.
        file = DatabaseFolder + SafeFileName(base + QStringLiteral("_replay.abs"));
        empty = true;
    } else if (empty && SameFilePath(OpenDatabaseFileName(), DefaultDatabaseFileName())) {
        // A new session never empties another session's database (a run under the code of the
        // one before, two runs begun in the same second): it takes a name of its own.
        for (int n = 2; QFileInfo::exists(file); ++n)
            file = DatabaseFolder + SafeFileName(base + QLatin1Char('_') + QString::number(n) + extension);
    }
    emit sessionDatabaseNamed(file);
    if (SameFilePath(OpenDatabaseFileName(), DefaultDatabaseFileName())) {
        const bool carried = !hooks.openSessionDatabase && CarryRowsToSessionFile(model_, file, empty);
        OpenSessionDatabase(file, empty && !carried);
    }

    if (!track.SectionLinesComplete) {
        try {
            StoreTrackDefinition(model_);
        } catch (const std::exception&) {
            // The track stays as it is in the model; the database misses its definition.
        }
    }
    TrackLayoutChanged = true;
}

// The start/finish and pit start/finish lines must be timing lines of the track: missing ones
// become the default lines, and the track is rebuilt with them.
void InputLoop::CheckControlLines()
{
    TTrackData& track = model_.TrackModel;
    const bool keepNames = model_.MapFileName.contains(QLatin1String("_PQ"));
    bool replaced = false;
    if (FindTimeLine(model_, track.SFLine, false) < 0 && !keepNames) {
        const QString old = track.SFLine;
        track.SFLine = QStringLiteral("SF");
        track.StartLine = track.SFLine;
        replaced = true;
        emit captionRequested(QStringLiteral("Warning: SF Track line (") + old +
                              QStringLiteral(") not found, changing to default SF. Please check SF settings."));
    }
    if (FindTimeLine(model_, track.PitSFLine, false) < 0 && !keepNames) {
        const QString old = track.PitSFLine;
        track.PitSFLine = QStringLiteral("SFP");
        if (FindTimeLine(model_, track.PitSFLine, false) < 0)
            track.PitSFLine = track.SFLine;
        replaced = true;
        emit captionRequested(QStringLiteral("Warning: SF Pit line (") + old +
                              QStringLiteral(") not found, changing to default SFP. Please check SFP settings."));
    }
    if (!replaced)
        return;
    emit trackDefinitionFileSaveRequested();
    model_.DebugLog.writeLine(QStringLiteral("SortTrack - UpdateTrackDefinition, New TrackDefinition @ ") + TimeText() +
                              QStringLiteral(" Track:") + track.LastTrackMessage);
    RebuildTrack(model_, true);
}

void InputLoop::SetSessionCode(bool askForFilter, const QString& settingsFile)
{
    if (askForFilter) {
        const std::optional<QString> answer =
            AskInput(Prompts, QStringLiteral("Session Filter"),
                     QStringLiteral("Only process data for session (clear to disable filter):"), model_.SessionFilter);
        if (answer) {
            const std::lock_guard<std::mutex> lock(input_.InputLock); // the decoder reads the filter
            model_.SessionFilter = answer->toUpper();
        }
    }
    const QString filter = model_.SessionFilter;
    emit sessionFilterCaptionChanged(FilterCaption(filter));

    IniFile ini(settingsFile.isEmpty() ? SettingsFile(QStringLiteral(".ini")) : settingsFile);
    const QString section = QStringLiteral("Tallyrig");
    const QString key = QStringLiteral("SessionFilter");
    if (!filter.contains(QLatin1Char('*'))) {
        ini.DeleteKey(section, key);
    } else {
        // Only a filter with a wildcard is kept between sessions, and only when the user says so.
        const PromptAnswer answer = AskQuestion(Prompts, QStringLiteral("Session Filter"),
                                                QStringLiteral("Save SessionFilter (restore filter between sessions)?"),
                                                PromptButtons::YesNo, PromptAnswer::No);
        if (answer == PromptAnswer::Yes)
            ini.WriteString(section, key, filter);
        else if (answer == PromptAnswer::No)
            ini.DeleteKey(section, key);
        // Cancel: the file keeps what it had.
    }
    if (!ini.UpdateFile())
        model_.DebugLog.writeLine(QStringLiteral("*** Error in SetSessionCode: ") + ini.ErrorString());
}

void InputLoop::InjectFeedLine(const QString& line)
{
    FeedBuffer buffer;
    buffer.Append(line.toLatin1() + QByteArrayLiteral("\r\n"));
    {
        const std::lock_guard<std::mutex> lock(input_.InputLock);
        model_.assertWriter();
        bool& trackSwitch = rig_.Switches[static_cast<size_t>(SwitchTrack)];
        const bool saved = trackSwitch;
        trackSwitch = true;
        try {
            rig_.ProcessMessage(buffer);
        } catch (const std::exception& error) {
            model_.DebugLog.writeLine(QStringLiteral("*** Error in InjectFeedLine: ") +
                                      QString::fromLocal8Bit(error.what()));
        }
        trackSwitch = saved;
    }
    const TTrackData& track = model_.TrackModel;
    if (track.Sections.size() > 1 && !track.TimeLines.isEmpty())
        emit timelineMonitorsRefreshRequested();
}

void InputLoop::NewTrack()
{
    const std::lock_guard<std::mutex> lock(input_.InputLock);
    model_.assertWriter();
    model_.TrackModel.LastTrackMessage = QStringLiteral("X");
    model_.TrackModel.LastTimelineMessage.clear();
}

void InputLoop::NewWeather()
{
    SessionDatabase* database = model_.Database;
    SqlTable* table = database ? database->WeatherTable.get() : nullptr;
    if (!table)
        return;
    try {
        if (table->isOpen())
            table->close();
        table->empty();
    } catch (const std::exception&) {
        // A table that cannot be emptied keeps its rows.
    }
    try {
        if (!table->isOpen())
            table->open();
    } catch (const std::exception& error) {
        model_.DebugLog.writeLine(QStringLiteral("*** Error in NewWeather: ") + QString::fromLocal8Bit(error.what()));
    }
}

std::vector<CoreAction> InputLoop::Actions()
{
    auto action = [](const char* name, const char* caption, const char* shortcut, const char* menu,
                     std::function<void()> trigger) {
        CoreAction a;
        a.objectName = QLatin1String(name);
        a.caption = QLatin1String(caption);
        a.shortcut = QLatin1String(shortcut);
        a.menu = QLatin1String(menu);
        a.trigger = std::move(trigger);
        return a;
    };
    std::vector<CoreAction> actions{
        action("mnuNew", "&Session", "Ctrl+N", "File/New", [this] { ClearData(true); }),
        action("mnuNewTrack", "&Track", "", "File/New", [this] { NewTrack(); }),
        action("mnuNewWeather", "&Weather", "", "File/New", [this] { NewWeather(); }),
        action("mnuFilterSession", "", "", "Options", [this] { SetSessionCode(true); }),
    };
    actions.back().caption = FilterCaption(model_.SessionFilter);
    return actions;
}
