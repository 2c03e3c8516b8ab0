/*
 * Keeps the monitor's settings and title row, and computes column widths without touching a
 * display: the caller supplies the text measurement. One catalogue drives both the default titles
 * and the layout, so a column is added or changed there. Columns are matched by title, not by
 * position, which lets a title row read from file put them in another order.
 */
#include "reports/live/core/pitlanewindowrules.h"

#include "reports/live/core/runningorderwindowrules.h"
#include "shared/inifile.h"

namespace {

const QString kPitLaneBoxToOutKey = QStringLiteral("PitBoxToPitOutTime");
const QString kPitLaneFileStem = QStringLiteral("PitLaneMonitor");

// A column: its title, whether it is a detail column, and its width templates without and with
// a frozen order (empty: hidden; null: the width stays).
struct PitLaneCatalogueEntry
{
    const char* title;
    bool detail;
    const char* loose;
    const char* frozen;
};

// The order here is the default column order. The drawing code compares these titles as exact
// text, so renaming one means changing it there too.
const PitLaneCatalogueEntry kPitLaneCatalogue[] = {
    {"#", false, "00", "00"},
    {"Nr", false, "000", "000"},
    {"Driver", false, "XXXXXXXXXXXXXXX", "XXXXXXXXXXXXXXX"},
    {"Gap", false, "00.0000", "00.0000"},
    {"Lap", false, "0000", "000"},
    {"Line", true, "XX0", "XX0"},
    {"Elapsed", true, "0:00:00.0000", "0:00:00.0000"},
    {"P", false, "00", "00"},
    {"PIC", true, "00", "00"},
    {"CLS", true, "XXXX", "XXXX"},
    {"PitIn", false, "00:00:00.0000", nullptr},
    {"PitLane", false, "00:00.0000", nullptr},
    {"CountDown", false, "CountDown", "CountDown"},
};

} // namespace

void PitLaneOptions::load(const IniFile& ini, const QString& section)
{
    GapThreshold = ini.ReadInteger(section, RunningOrderOptions::GapThresholdKey, 0);
    PassAroundColor = ini.ReadInteger(section, RunningOrderOptions::PassAroundColorKey, 255);
    // Cleared first, so loading a section without the key does not keep a value from an earlier
    // load; a stored 0 still counts as present.
    PitBoxToPitOutTime.reset();
    if (ini.ValueExists(section, kPitLaneBoxToOutKey))
        PitBoxToPitOutTime = ini.ReadInteger(section, kPitLaneBoxToOutKey, 0);
}

void PitLaneOptions::save(IniFile& ini, const QString& section) const
{
    ini.WriteInteger(section, RunningOrderOptions::GapThresholdKey, GapThreshold);
    ini.WriteInteger(section, RunningOrderOptions::PassAroundColorKey, PassAroundColor);
    ini.WriteInteger(section, kPitLaneBoxToOutKey, PitBoxToPitOutTime.value_or(0));
}

const QStringList& PitLaneDefaultTitles()
{
    static const QStringList titles = [] {
        QStringList list;
        for (const PitLaneCatalogueEntry& entry : kPitLaneCatalogue)
            list.append(QString::fromLatin1(entry.title));
        return list;
    }();
    return titles;
}

QList<int> LayOutPitLaneTitles(QStringList& titles, const PitLaneLayoutFlags& flags,
                               const std::function<int(const QString& text)>& textWidth)
{
    // A longer row loses its last titles; a shorter one gains empty titles, which match no
    // catalogue entry and so keep -1.
    titles.resize(FieldFile::PitLaneMonitorColumns);
    QList<int> widths(titles.size(), -1);
    for (const PitLaneCatalogueEntry& entry : kPitLaneCatalogue) {
        // Finds the first match only, so a repeated title further right keeps its width.
        const int c = int(titles.indexOf(QString::fromLatin1(entry.title)));
        if (c < 0)
            continue;
        const char* pattern = flags.Frozen ? entry.frozen : entry.loose;
        // Skipping leaves the -1 set above, which tells the caller to keep the present width.
        if (!pattern)
            continue;
        // A template measured at 40 gives a width of 45; the checks below can only replace that
        // with 0.
        int width = textWidth(QString::fromLatin1(pattern)) + 5;
        if (entry.detail && !flags.ShowDetails)
            width = 0;
        if (c == titles.indexOf(QStringLiteral("Driver")) && !flags.DriverName)
            width = 0;
        if (c == titles.indexOf(QStringLiteral("CountDown")) && !flags.MinimumSet)
            width = 0;
        widths[c] = width;
    }
    return widths;
}

TitleRowSource ReadPitLaneTitles(const QString& dataFolder, bool reset, QStringList& titles, const QDate& today)
{
    return ReadTitleRowFile(dataFolder, kPitLaneFileStem, FieldFile::PitLaneMonitorColumns, PitLaneDefaultTitles(),
                            reset, titles, today);
}

bool WritePitLaneTitles(const QString& dataFolder, const QStringList& titles)
{
    return WriteTitleRowFile(dataFolder, kPitLaneFileStem, titles);
}
