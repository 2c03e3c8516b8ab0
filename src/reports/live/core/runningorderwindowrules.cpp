/*
 * Holds the rules behind the running order window: its stored options, its columns and their
 * widths, and the reading of typed answers. One catalogue table supplies both the default titles
 * and the width templates, so titles read from a file are matched against it by name when
 * LayOutRunningOrderTitles sizes them. The parse functions return no value for an answer that is
 * not a whole number, which lets the caller keep the present setting.
 */
#include "reports/live/core/runningorderwindowrules.h"

#include "app/core/classfilter.h"
#include "reports/live/core/fieldfile.h"
#include "shared/inifile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

// load and save share these keys, so changing one leaves the values already stored under the old
// name unread.
const QString RunningOrderOptions::GapThresholdKey = QStringLiteral("GapThreshold");
const QString RunningOrderOptions::CautionGapThresholdKey = QStringLiteral("CautionGapThreshold");
const QString RunningOrderOptions::PassAroundColorKey = QStringLiteral("PassAroundColor");
const QString RunningOrderOptions::DisplayPrecisionKey = QStringLiteral("DisplayPrecision");

namespace {

constexpr int kRunningOrderMaxPrecision = 6;

// A column of the catalogue: its title, whether it is a detail column, and its width templates
// without and with a frozen order (empty: hidden).
struct RunningOrderCatalogueEntry
{
    const char* title;
    bool detail;
    const char* loose;
    const char* frozen;
};

// The order of the entries is the default order of the columns, and their number fixes the length
// of the title row. Titles ending in "-" have an empty loose template, so they appear only with a
// frozen order.
const RunningOrderCatalogueEntry kRunningOrderCatalogue[] = {
    {"#", false, "00", "00"},
    {"P-", false, "", "00"},
    {"Lap-", true, "", "000"},
    {"Line-", true, "", "XXXX"},
    {"Elapsed-", true, "", "00:00:00.0000"},
    {"Gap-", true, "", "00.0000"},
    {"Nr-", false, "", "000"},
    {"Nr", false, "000", "000"},
    {"Driver", false, "XXXXXXXXXXXXXXX", "XXXXXXXXXXXXXXX"},
    {"\u00b1", false, "", "000"},
    {"Gap", false, "00.0000", "00.0000"},
    {"Lap", false, "000", "000"},
    {"Line", true, "XXXX", "XXXX"},
    {"Elapsed", true, "0:00:00.0000", "0:00:00.0000"},
    {"P", false, "00", "00"},
    {"PIC", true, "00", "00"},
    {"CLS", true, "XXXX", "XXXX"},
    {"LSP", true, "000", "000"},
    {"LD", true, "00", "-00"},
    {"Gap2Us", true, "000.0000", "000.0000"},
    {"BehindUs", true, "000.0000", "000.0000"},
    {"LastLap", true, "0:00.0000", "0:00.0000"},
};

constexpr int kRunningOrderColumnCount = int(std::size(kRunningOrderCatalogue));

QString RunningOrderCatalogueTitle(const RunningOrderCatalogueEntry& entry)
{
    // A title may contain a character outside ASCII, which has to be decoded as UTF-8; the width
    // templates are plain ASCII.
    return QString::fromUtf8(entry.title);
}

std::optional<int> RunningOrderWholeNumber(const QString& answer)
{
    bool number = false;
    // " 12 " gives 12, while "12.5", an empty text or a number too large for int gives no value.
    const int value = answer.trimmed().toInt(&number);
    return number ? std::optional<int>(value) : std::nullopt;
}

} // namespace

void RunningOrderOptions::load(const IniFile& ini, const QString& section)
{
    GapThreshold = ini.ReadInteger(section, GapThresholdKey, 0);
    CautionGapThreshold = ini.ReadInteger(section, CautionGapThresholdKey, 0);
    PassAroundColor = ini.ReadInteger(section, PassAroundColorKey, 255);
    // A missing key keeps the precision the object already has, and a stored 9 becomes 6.
    DisplayPrecision =
        std::clamp(ini.ReadInteger(section, DisplayPrecisionKey, DisplayPrecision), 0, kRunningOrderMaxPrecision);
}

// Writes the values into `ini` without calling UpdateFile, as WriteRunningOrderLspThreshold does,
// so that step is left to the caller.
void RunningOrderOptions::save(IniFile& ini, const QString& section) const
{
    ini.WriteInteger(section, GapThresholdKey, GapThreshold);
    ini.WriteInteger(section, CautionGapThresholdKey, CautionGapThreshold);
    ini.WriteInteger(section, PassAroundColorKey, PassAroundColor);
    ini.WriteInteger(section, DisplayPrecisionKey, DisplayPrecision);
}

const QStringList& RunningOrderDefaultTitles()
{
    static const QStringList titles = [] {
        QStringList list;
        for (const RunningOrderCatalogueEntry& entry : kRunningOrderCatalogue)
            list.append(RunningOrderCatalogueTitle(entry));
        return list;
    }();
    return titles;
}

// Changes `titles` in place and returns one width for each column: -1 for a title the catalogue
// does not have, 0 for a hidden column, otherwise the measured template plus 5. If a title occurs
// twice, only the first gets a width and the second keeps -1.
QList<int> LayOutRunningOrderTitles(QStringList& titles, const RunningOrderLayoutFlags& flags,
                                    const std::function<int(const QString& text)>& textWidth)
{
    // Cuts a longer row and pads a shorter one with empty titles, which the next step can use.
    titles.resize(kRunningOrderColumnCount);
    const auto find = [&](const QString& title) {
        for (int c = 0; c < titles.size(); ++c)
            if (titles[c].compare(title, Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    };
    // Titles missing from the row are put in the first empty slots; when none is left, the column
    // stays out.
    if (!flags.Frozen && flags.ShowDetails)
        for (const char* wanted : {"Gap2Us", "BehindUs", "LastLap"}) {
            const QString title = QString::fromLatin1(wanted);
            if (find(title) >= 0)
                continue;
            const auto empty = std::find_if(titles.begin(), titles.end(), [](const QString& t) { return t.isEmpty(); });
            if (empty != titles.end())
                *empty = title;
        }
    QList<int> widths(titles.size(), -1);
    const auto widthOf = [&](const char* pattern) {
        const QString text = QString::fromLatin1(pattern);
        return text.isEmpty() ? 0 : textWidth(text) + 5;
    };
    for (const RunningOrderCatalogueEntry& entry : kRunningOrderCatalogue) {
        const QString title = RunningOrderCatalogueTitle(entry);
        const int c = find(title);
        if (c < 0)
            continue;
        int width = widthOf(flags.Frozen ? entry.frozen : entry.loose);
        // The flags can only hide a column: none of these tests gives a width back to one whose
        // template is empty.
        if (entry.detail && !flags.ShowDetails)
            width = 0;
        if ((title == QLatin1String("Gap2Us") || title == QLatin1String("BehindUs")) && !flags.TeamColumns)
            width = 0;
        if (title == QLatin1String("Driver") && !flags.DriverName)
            width = 0;
        widths[c] = width;
    }
    return widths;
}

QString RunningOrderTitleFile(const QString& dataFolder)
{
    // The parts are simply joined, so `dataFolder` must end with its separator: "data/" gives
    // "data/RunningOrder.fields".
    return dataFolder + QStringLiteral("RunningOrder.fields");
}

RunningOrderTitleSource ReadRunningOrderTitles(const QString& dataFolder, bool reset, QStringList& titles,
                                               const QDate& today)
{
    return ReadTitleRowFile(dataFolder, QStringLiteral("RunningOrder"), FieldFile::RunningOrderColumns,
                            RunningOrderDefaultTitles(), reset, titles, today);
}

bool WriteRunningOrderTitles(const QString& dataFolder, const QStringList& titles)
{
    return WriteTitleRowFile(dataFolder, QStringLiteral("RunningOrder"), titles);
}

QString RunningOrderLspItemName(const QString& className)
{
    // The first three characters of the class filter's item name give way to the new prefix, so
    // "abcGT" would become "mnuLSP_GT".
    return QStringLiteral("mnuLSP_") + ClassFilter::ItemName(className).mid(3);
}

bool WriteRunningOrderLspThreshold(const QString& file, const QString& className, int32_t threshold)
{
    // The class name serves as the key, so an unsuitable one is refused before the file is opened.
    if (!IniFile::IsValidKeyName(className))
        return false;
    IniFile ini(file);
    ini.WriteInteger(QStringLiteral("LSP Threshold"), className, threshold);
    return ini.UpdateFile();
}

std::optional<int> ParseRunningOrderRefreshRate(const QString& answer)
{
    const std::optional<int> value = RunningOrderWholeNumber(answer);
    // 0 is accepted, and a negative number counts as no answer.
    return value && *value >= 0 ? value : std::nullopt;
}

std::optional<int> ParseRunningOrderGapPrecision(const QString& answer)
{
    const std::optional<int> value = RunningOrderWholeNumber(answer);
    // A number out of range is brought to the nearest limit, not refused: "9" gives 6 and "-2"
    // gives 0.
    return value ? std::optional<int>(std::clamp(*value, 0, kRunningOrderMaxPrecision)) : std::nullopt;
}

std::optional<int> ParseRunningOrderLspThreshold(const QString& answer)
{
    // Any whole number is taken, including 0, which the cell style draws as a white "LSP" cell.
    return RunningOrderWholeNumber(answer);
}
