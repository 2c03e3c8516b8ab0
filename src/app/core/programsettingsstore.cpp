/*
 * Chooses the program settings file, loads it into the settings and the race model, and saves the
 * whole program's state. The save is one ordered run: the decoder and the car colours write to
 * disk first, then an image of the settings file is opened, changed through one writer and written
 * out at the end. SaveProgress turns the steps into timed captions. RewrittenSection clears a
 * section of the image and puts back the keys the save does not own. The first failure ends the
 * run with a reason, before the image has replaced the file.
 */
#include "app/core/programsettingsstore.h"

#include "app/core/programsettingsreader.h"
#include "app/core/settingskeys.h"
#include "app/core/settingswriter.h"
#include "app/core/windowregistry.h"
#include "app/core/windowrules.h"
#include "feed/tallyrig.h"
#include "model/carcolours.h"
#include "model/racemodel.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "shared/numberformat.h"
#include "shared/printmargins.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <utility>

namespace S = SettingsSection;
namespace K = SettingsKey;

namespace {

// The captions of the save: T, the seconds since the save began, and D, the seconds since the
// current step began, each with three decimals. A caption that begins with "Saved " ends a step.
class SaveProgress
{
public:
    // Both timers start together, so T and D would be equal for the first step, which is why
    // SavedTotal shows T alone. The function is held by reference and must outlive this object;
    // the save passes its own Progress member.
    explicit SaveProgress(const std::function<void(const QString&)>& out) : out_(out)
    {
        total_.start();
        step_.start();
    }

    // "Saved <what>: T." (the first step shows T alone).
    void SavedTotal(const QString& what)
    {
        Show(QStringLiteral("Saved ") + what + QStringLiteral(": ") + Seconds(total_) + QLatin1Char('.'));
        // The restart follows Show, so the time the receiver spends on this caption counts in T
        // but in no step's D.
        step_.restart();
    }
    // "Saved <what>: T (D)" + ending.
    void Saved(const QString& what, const QString& ending = QString())
    {
        Show(QStringLiteral("Saved ") + what + QStringLiteral(": ") + Seconds(total_) + QStringLiteral(" (") +
             Seconds(step_) + QLatin1Char(')') + ending);
        step_.restart();
    }
    // The caption so far plus `text`.
    void Append(const QString& text) { Show(caption_ + text); }

private:
    static QString Seconds(const QElapsedTimer& timer)
    {
        // QString::number writes a point whatever the locale, so the program's own decimal
        // separator is put in afterwards. For example 2345678 ns is 0.002345678 s and gives 0.002,
        // or 0,002 with a comma as separator.
        QString text = QString::number(double(timer.nsecsElapsed()) / 1e9, 'f', 3);
        text.replace(QLatin1Char('.'), ProgramNumberFormat().decimalSeparator);
        return text;
    }
    void Show(const QString& caption)
    {
        // The caption is kept even when nobody receives it, because Append builds on it: "Saved
        // Input Settings: 0.002." grows by " Saving Car Color Settings." until the next Saved
        // replaces the whole text.
        caption_ = caption;
        if (out_)
            out_(caption_);
    }

    const std::function<void(const QString&)>& out_;
    QElapsedTimer total_;
    QElapsedTimer step_;
    QString caption_;
};

// True for a column prefix followed by digits alone, in any letter case. The prefix with 12 after
// it is a column key; with 12a after it, it is an ordinary key that the rewrite keeps.
bool IsColumnKey(const QString& key)
{
    for (const QString& prefix : {K::ColumnTitlePrefix, K::ColumnWidthPrefix}) {
        // The key must be longer than the prefix, since all_of is true for an empty range and the
        // bare prefix would otherwise pass as a column key.
        if (key.size() > prefix.size() && key.startsWith(prefix, Qt::CaseInsensitive)) {
            const QStringView number = QStringView(key).mid(prefix.size());
            if (std::all_of(number.begin(), number.end(), [](QChar c) { return c.isDigit(); }))
                return true;
        }
    }
    return false;
}

// A section that the save writes anew: its column keys go, so that columns that no longer exist
// leave no keys behind, and so do the keys the save writes itself, which it then writes in its
// own order. Keys set by hand (MaxTrackTime, DiffThreshold, ...) are written back after them.
class RewrittenSection
{
public:
    // The constructor already empties the section, so it must run before the first new key of that
    // section is written. Finish has to be called by hand after the last one: there is no
    // destructor that does it, and without the call the kept keys would be gone from the image.
    RewrittenSection(ImageWriter& writer, const QString& section, const QStringList& written)
        : writer_(writer), section_(section)
    {
        const IniFile& ini = writer.Ini();
        for (const QString& key : ini.ReadSection(section)) {
            if (IsColumnKey(key) || written.contains(key, Qt::CaseInsensitive))
                continue;
            // Copied out before the erase below, in the order ReadSection lists them, so Finish
            // writes them back in that same order.
            kept_.append({key, ini.ReadString(section, key, QString())});
        }
        // The result goes to the writer rather than being returned, so a failed erase is reported
        // with the writer's other errors when the save next asks Ok().
        writer.Check(writer.Ini().EraseSection(section), section, QString());
    }
    // Writes the kept keys back.
    void Finish()
    {
        for (const auto& [key, value] : kept_)
            writer_.String(section_, key, value);
    }

private:
    ImageWriter& writer_;
    QString section_;
    QList<std::pair<QString, QString>> kept_;
};

} // namespace

QString ProgramSettingsFile()
{
    return SettingsFile(QStringLiteral(".ini"));
}

QString ProgramNamedSettingsFile()
{
    // Only the extension changes, so a program file prog.exe is paired with prog.ini in the same
    // folder.
    return ChangeFileExt(ProgramFilePath(), QStringLiteral(".ini"));
}

// The choice is made anew at each call. As the save writes to ProgramSettingsFile(), that file
// exists after the first successful save and is then the one chosen, even if the program-named
// file is still there.
QString ProgramSettingsFileToRead()
{
    const QString settings = ProgramSettingsFile();
    if (QFileInfo::exists(settings))
        return settings;
    const QString programNamed = ProgramNamedSettingsFile();
    if (QFileInfo::exists(programNamed))
        return programNamed;
    return settings;
}

// The three objects are held by reference, not copied: they must outlive the store, and a save
// takes the values they hold at that moment.
ProgramSettingsStore::ProgramSettingsStore(AppSettings& settings, RaceModel& model, WindowRegistry& windows)
    : settings_(settings), model_(model), windows_(windows)
{
}

void ProgramSettingsStore::Load()
{
    const IniFile ini(ProgramSettingsFileToRead());
    // One reading fills both targets, because the file mixes values of the settings with values
    // that live in the race model, such as the fuel capacity and the team cars.
    ReadProgramSettings(ini, settings_, model_);
}

bool ProgramSettingsStore::saveProgramSettings(QString* error)
{
    const AppSettings& s = settings_;
    const RaceModel& m = model_;
    SaveProgress progress(Progress);
    // Returns false so that each failing step can leave with a single return statement. The caller
    // may pass no error string, hence the test.
    auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };

    // Callbacks and window code run inside this block, so a standard exception from them becomes
    // an ordinary failure with a reason instead of leaving the function.
    try {
        // 1. The decoder's section, written to the file itself.
        if (Decoder && !Decoder->SaveSettings(ProgramSettingsFile()))
            return fail(QStringLiteral("Cannot save the input settings to ") + ProgramSettingsFile());
        // Reported even when there is no decoder, so the sequence of captions starts the same way
        // in both cases.
        progress.SavedTotal(QStringLiteral("Input Settings"));

        // 2. Car colours. A car whose number cannot name a section has nothing that could be kept.
        progress.Append(QStringLiteral(" Saving Car Color Settings."));
        // The colours go to CarColors.ini in the data folder, not into the image. Like the
        // decoder's section they are already on disk if a later step fails.
        if (!SaveAllCarColours(m))
            return fail(QStringLiteral("Cannot save the car colours to ") + DataFolder +
                        QStringLiteral("CarColors.ini"));
        progress.Saved(QStringLiteral("Car Color Settings"), QStringLiteral("."));

        // 3. The image.
        IniFile ini(ProgramSettingsFile());
        // From here on changes collect in ini through w. The image is opened after the decoder has
        // written to the same file; an image taken earlier would put the decoder's old section
        // back when it is written out.
        ImageWriter w(ini);

        // 4, 5. The single analysis windows that exist.
        struct Single
        {
            // A reference to the WindowKey constant, which outlives this local table. The ending
            // is what follows the times in the caption: a full stop for the first six rows,
            // nothing for the last three.
            const QString& key;
            QString name;
            QString section;
            QString ending;
        };
        // The rows are saved in this order. Scoreboard is the one row that passes a section name
        // of its own; the others hand over an empty one.
        const Single singles[] = {
            {WindowKey::PrimaryMap, QStringLiteral("Primary Map"), {}, QStringLiteral(".")},
            {WindowKey::BestLapMap, QStringLiteral("BestLap Map"), {}, QStringLiteral(".")},
            {WindowKey::BestSplitsMap, QStringLiteral("BestSplits Map"), {}, QStringLiteral(".")},
            {WindowKey::BestRollingLapMap, QStringLiteral("BestRollingLap Map"), {}, QStringLiteral(".")},
            {WindowKey::GraphAnalysis, QStringLiteral("Graph Analysis"), {}, QStringLiteral(".")},
            {WindowKey::PitStopAnalysis, QStringLiteral("Pit Stop Analysis"), {}, QStringLiteral(".")},
            {WindowKey::Scoreboard, QStringLiteral("Scoreboard"), S::Scoreboard, {}},
            {WindowKey::LapChart, QStringLiteral("LapChart"), {}, {}},
            {WindowKey::RunningOrder, QStringLiteral("RunningOrder"), {}, {}},
        };
        for (const Single& single : singles) {
            AnalysisWindow* window = windows_.Find(single.key);
            // This loop writes nothing for a window that does not exist, so its settings from an
            // earlier save stay in the image as they are.
            if (!window)
                continue;
            progress.Append(QStringLiteral(" Saving ") + single.name + QStringLiteral(" Settings."));
            if (!SaveWindowSettings(w, *window, single.section, single.name))
                return fail(w.Error());
            progress.Saved(single.name + QStringLiteral(" Settings"), single.ending);
        }

        // 6. The main window's form settings; its grids' column files go beside the settings file.
        if (SaveMainFormSettings) {
            // The callback has its own reason text, which is optional: when it is empty the
            // message ends without a colon. The folder is taken from the settings file's path, so
            // the grid files follow that file wherever it lies.
            QString reason;
            if (!SaveMainFormSettings(ini, QFileInfo(ProgramSettingsFile()).absolutePath(), &reason))
                return fail(QStringLiteral("Cannot save the main window's settings") +
                            (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
        }
        progress.Saved(QStringLiteral("Form Settings"));
        progress.Append(QStringLiteral(" Saving Application Configuration Settings."));

        // 7. The main window's keys, first part.
        w.String(S::Application, K::Version, s.ProgramVersion);
        w.String(S::Team, K::TeamCars, m.TeamCars);
        w.Integer(S::Layout, K::TopHeight, s.TopHeight);
        w.Integer(S::Layout, K::ResultsWidth, s.ResultsWidth);
        w.Integer(S::Layout, K::MapWidth, s.MapWidth);
        w.Integer(S::Layout, K::MainPageTabIndex, s.MainPageTabIndex);
        // An empty title is not written, so a title already in the image survives instead of being
        // replaced by nothing.
        if (!s.StatusToGoTitle.isEmpty())
            w.String(S::Layout, K::ToGoTitle, s.StatusToGoTitle);
        w.Integer(S::Layout, K::RowsToShade, s.RowsToShade);
        w.Float(S::PitStops, K::FuelCapacity, m.DefaultFuelCapacity);
        w.Integer(S::PitStops, K::Time, s.PitStopTime);
        w.Integer(S::PitStops, K::PitStopRange, s.PitStopRange);
        w.Integer(S::PitStops, K::MinimumTime, m.MinimumPitStopTime);
        w.Float(S::PitStops, K::FuelFlowRate, s.FuelFlowRate);
        w.Integer(S::Application, K::WindowState, s.WindowState);
        w.Font(S::Application, s.ResultsFont);
        w.Integer(S::PitStops, K::Digits, s.PitStopDigits);
        // The list must name the keys that the lines below write to this section, apart from
        // column keys, which IsColumnKey finds. A key left out of it would be kept as a hand-set
        // one, and Finish would then write its old value over the new one.
        RewrittenSection live(w, S::LiveSections, {K::Digits, K::FontName, K::FontSize, K::FontStyle, K::FontColor});
        w.Integer(S::LiveSections, K::Digits, m.LiveSectionDigits);
        w.Font(S::LiveSections, s.LiveSectionFont);
        // This and the next three writes go to other sections. They can stand between the creation
        // of live and its Finish because the rewrite touches LiveSections alone.
        w.Integer(S::QRank, K::Lap, s.QRankLap);
        w.Integer(S::Reports, K::Digits, s.ReportDigits);
        w.String(S::RelayServer, K::Address, s.RelayAddress);
        w.String(S::RelayServer, K::Port, s.RelayPort);
        w.Columns(S::LiveSections, s.LiveSectionColumns, false);
        live.Finish();
        // The same pattern as for live: clear, write, then Finish last. A new key for this section
        // must be added both to this list and to the writes below.
        RewrittenSection results(w, S::SessionResults,
                                 {K::HoldTime, K::MaxLapTime, K::LapFactor, K::Digits, K::TowThreshold});
        w.Columns(S::SessionResults, s.ResultsColumns, true);
        w.Float(S::SessionResults, K::HoldTime, s.HoldTime);
        w.Integer(S::SessionResults, K::MaxLapTime, m.MaxLapTime);
        w.Integer(S::SessionResults, K::LapFactor, s.LapFactor);
        w.Integer(S::SessionResults, K::Digits, m.ResultsDigits);
        w.Integer(S::SessionResults, K::TowThreshold, m.TowThreshold);
        results.Finish();

        // 9. The main window's keys, second part.
        w.Float(S::Playback, K::Speed, s.PlaybackSpeed);
        // The margins are written straight into ini, past the writer, so their result is passed to
        // Check to be covered by the Ok() test below.
        w.Check(SavePrintMargins(ini, PrintMargins), S::Print, QString());
        w.String(S::Playback, K::Path, s.PlaybackPath);
        w.String(S::Log, K::Path, LogFolder);
        w.String(S::Database, K::Path, DatabaseFolder);
        w.String(S::Database, K::LoadPath, s.DatabaseLoadPath);
        w.Font(S::Announcements, s.AnnouncementFont);
        w.Integer(S::Announcements, K::WindowHeight, s.AnnouncementHeight);
        // An optional value: while it is unset, the key is left as the image has it.
        if (s.PrintOrientation)
            w.Integer(S::Application, K::PrintOrientation, *s.PrintOrientation);
        const ColourSettings& c = s.Colours;
        // The section name Application serves here as a key name inside the Colors section.
        w.Integer(S::Colors, S::Application, c.Application);
        w.Integer(S::Colors, K::SessionBest, c.SessionBest);
        w.Integer(S::Colors, K::PersonalBest, c.PersonalBest);
        w.Integer(S::Colors, K::TeamCar, c.TeamCar);
        w.Integer(S::Colors, K::Highlight, c.Highlight);
        w.Integer(S::Colors, K::Announcement, c.Announcement);
        w.Integer(S::Colors, K::Title, c.Title);
        w.Integer(S::Colors, K::Flash, c.Flash);
        w.Integer(S::Colors, K::LappedCar, c.LappedCar);
        w.Integer(S::Colors, K::Shaded, c.Shaded);
        w.Integer(S::Colors, K::DeltaR1, c.DeltaR1);
        w.Integer(S::Colors, K::DeltaR2, c.DeltaR2);
        w.Integer(S::Colors, K::DeltaR3, c.DeltaR3);
        w.Integer(S::Colors, K::DeltaR, c.DeltaR);
        w.Integer(S::Colors, K::DeltaG, c.DeltaG);
        // The two thresholds come from the model's current session and go to PitStops, while the
        // Warn and Alert keys written after them are colours.
        w.Integer(S::PitStops, K::WarningThreshold, m.CurrentSession.WarnThreshold);
        w.Integer(S::PitStops, K::AlertThreshold, m.CurrentSession.AlertThreshold);
        w.Integer(S::Colors, K::Warn, c.Warn);
        w.Integer(S::Colors, K::Alert, c.Alert);
        if (!w.Ok())
            return fail(w.Error());
        progress.Saved(QStringLiteral("Application Configuration Settings"));
        progress.Append(QStringLiteral(" Saving TimingWindows Settings."));

        // 10. Visible timing windows, numbered from 0 as they are saved.
        const int timing = SaveGroupWindows(w, windows_, WindowGroup::TimingWindows, true, TimingWindowSection,
                                            QStringLiteral("timing window"));
        if (!w.Ok())
            return fail(w.Error());
        w.Integer(S::Application, K::TimingWindows, timing);
        progress.Saved(QStringLiteral("TimingWindows Settings"));

        // 11. Visible map windows.
        progress.Append(QStringLiteral(" Saving Maps Settings."));
        // Differs from the timing windows in its section rule, OwnSection in place of the numbered
        // names.
        const int maps =
            SaveGroupWindows(w, windows_, WindowGroup::MapWindows, true, OwnSection, QStringLiteral("map window"));
        if (!w.Ok())
            return fail(w.Error());
        w.Integer(S::Application, K::Maps, maps);
        progress.Saved(QStringLiteral("Maps Settings"));
        progress.Append(QStringLiteral(" Saving Graphs Settings."));

        // 12. Every graph window that exists, visible or not.
        const int graphs =
            SaveGroupWindows(w, windows_, WindowGroup::GraphWindows, false, OwnSection, QStringLiteral("graph window"));
        if (!w.Ok())
            return fail(w.Error());
        w.Integer(S::Application, K::Graphs, graphs);

        // 13, 14. The client socket, then the file.
        w.String(S::ClientSocket, K::Addr, s.ClientAddress);
        w.String(S::ClientSocket, K::Port, s.ClientPort);
        if (!w.Ok())
            return fail(w.Error());
        // The single point where this function writes the image to disk. The test before it keeps
        // an image with a failed write from replacing the file.
        if (!ini.UpdateFile())
            return fail(ini.ErrorString());
        // No caption ended the graphs step, so D here runs from "Saved Maps Settings" and covers
        // the graph windows, the client socket and the writing of the file.
        progress.Saved(QStringLiteral("Settings"));
        return true;
    } catch (const std::exception& e) {
        // The text from what() is a plain byte string and is converted with the system's local
        // encoding.
        return fail(QStringLiteral("Cannot save the program settings: ") + QString::fromLocal8Bit(e.what()));
    }
}
