#pragma once

// The running-order window's rules that need no display: its saved options, the title row and the
// widths of its columns, the title-row file "RunningOrder.fields" of the data folder, the names of
// its class and LSP-threshold items, and the answers to its prompts.

#include "reports/live/core/fieldfile.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class IniFile;

// The window's own keys of its settings section ("frmRunningOrder"); the frame keeps the placement,
// the font, the menu checks and the docking.
struct RunningOrderOptions
{
    int32_t GapThreshold = 0;        // milliseconds x the time divisor
    int32_t CautionGapThreshold = 0; // the same; no command sets it
    int32_t PassAroundColor = 255;   // red
    int32_t DisplayPrecision = 3;    // decimals of the gaps, 0 to 6

    static const QString GapThresholdKey;
    static const QString CautionGapThresholdKey;
    static const QString PassAroundColorKey;
    static const QString DisplayPrecisionKey;

    // A key that is missing leaves PassAroundColor at 255 and the others as they are.
    void load(const IniFile& ini, const QString& section);
    void save(IniFile& ini, const QString& section) const;
    // "Highlight Gap" is checked while either threshold is set.
    bool HighlightGap() const { return GapThreshold > 0 || CautionGapThreshold > 0; }
};

// The 22 titles of the catalogue, in their default order.
const QStringList& RunningOrderDefaultTitles();

struct RunningOrderLayoutFlags
{
    bool Frozen = false;      // the frozen order holds entries
    bool ShowDetails = true;  // "Show Details"
    bool DriverName = false;  // "Driver Name"
    bool TeamColumns = false; // "Gap2Us" checked and a team car set
};

// Lays out the title row: `titles` is made 22 long; without a frozen order and with details
// shown, a missing "Gap2Us", "BehindUs" or "LastLap" goes into the first empty title. The width
// of each column whose title the catalogue knows (without regard to case) is the text width of its
// template plus 5, or 0 when hidden; other columns get -1 (they keep theirs).
QList<int> LayOutRunningOrderTitles(QStringList& titles, const RunningOrderLayoutFlags& flags,
                                    const std::function<int(const QString& text)>& textWidth);

// The title-row file in `dataFolder`.
QString RunningOrderTitleFile(const QString& dataFolder);

using RunningOrderTitleSource = TitleRowSource;

// The title row UpdateTitles starts from: with `reset` or without the file the 22 defaults;
// otherwise the file's row. A file that cannot be read is moved aside as "RunningOrder_" +
// `today` ("yyyy-mm-dd") + ".fields" (ReadTitleRowFile) and `titles` stays as it was.
RunningOrderTitleSource ReadRunningOrderTitles(const QString& dataFolder, bool reset, QStringList& titles,
                                               const QDate& today);
// Writes the title row; false when it cannot (the window ignores that).
bool WriteRunningOrderTitles(const QString& dataFolder, const QStringList& titles);

// The item of a class in "LSP Thresholds": "mnuLSP_" + the class item's name without its "mnu".
QString RunningOrderLspItemName(const QString& className);
// Stores a class's LSP threshold in section "LSP Threshold" of `file` ("ClassMenus.ini"). A class
// name the ini file cannot hold as a key is not written; false then, or when the file cannot be
// written.
bool WriteRunningOrderLspThreshold(const QString& file, const QString& className, int32_t threshold);

// The answers of the window's prompts; none leaves the value as it was.
// "Refresh Rate": a whole number of milliseconds, 0 or more.
std::optional<int> ParseRunningOrderRefreshRate(const QString& answer);
// "- Gap Precision": a whole number, kept within 0 to 6.
std::optional<int> ParseRunningOrderGapPrecision(const QString& answer);
// An LSP threshold: a whole number.
std::optional<int> ParseRunningOrderLspThreshold(const QString& answer);
