#pragma once

// The column catalogue of the results grid: a column's title is its column code, and the code
// alone decides what the column shows. Resolve() maps a title to its renderer once per layout
// change: first the exact titles (case-sensitive, whole text) in their fixed order, then the
// families found by containment anywhere in the title ("3rdFTime", "LAP_12", "LRank_4",
// "QRank_2", "TOP_20%", "TOP_5"), then the track-section forms (a bare section name, "BL_",
// "BLD_", "BS_", "BSD_" followed by a section name). Anything else gives an empty cell.
//
// Exact titles that show the same value share one column id ("LapTime" and "LastTime", "LapsDown"
// and "LD", "CurrentSection", "Section" and "Sec", "LastLine" and "Line", "SectionSpeed" and
// "SecSpd").

#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>

class RaceModel;

enum class ResultColumn : uint8_t {
    None, // no renderer: an empty cell

    // --- Exact titles, in catalogue order
    CK,
    P,
    Nr,
    Name,
    FL,
    FastTime,
    BestSpeed,
    LapTime, // "LapTime", "LastTime"
    Laps,
    LastSpeed,
    Pace,
    FLTDiff, // "± FLT"
    Gap,
    CLSGap,
    GapSpd, // "Gap SPD"
    GapOnTrack,
    GapToNext,
    TOD,
    ElapsedTime,
    PTS,
    PTime,
    PTDiff, // "± PT"
    FTwoA,
    FTwOT,
    FTwoOT,
    PIC,
    CLASS,
    STINT,
    Diff,
    CLSDiff,
    DiffSpd, // "Diff SPD"
    Gap2Us,
    TrackGap2Us,
    BehindUs,
    AheadUs,
    L2Pass,
    Pits,
    LSP,
    LSP_MAX,
    LSP_MAXG,
    LSP_LAST,
    GLSP,
    TCL,
    LST,
    TSP,
    LapsDown, // "LapsDown", "LD"
    OR,
    BestTime,
    Status,
    St,
    Led,
    MNT,
    P2P,
    Tire,
    TireLaps,
    LPit,
    OutingLaps, // "Outing Laps"
    MSP,
    ThisPit,
    LastPit,
    QWU,
    QL1,
    QL2,
    QL3,
    QL4,
    QTotal,
    QLTime,
    QSpeed,
    QStatus,
    QLaps,
    QRank,
    QAttempt,
    QDay,
    QTarget,
    QTotalPlus, // "QTotal+"
    TowFL,      // "Tow FL"
    TowLL,      // "Tow LL"
    Proj,       // "Proj."
    PICPlus,    // "PIC+"
    PPlus,      // "P+"
    LPPlus,     // "LP+"
    LLR,
    NTFLap,
    NTFTime,
    NTFSpeed,
    NTR,
    Team,
    Make,
    Engine,
    Chassis,
    Aero,
    TireSupplier,
    MaxL,
    L2G,
    RollAvg,
    BRollLap,
    BP,
    Passes,
    Optimal,
    Sponsor,
    TopSpeed,
    LastTrap,
    SecondFTime, // "2ndFTime"
    EntrantPTS,
    EnginePTS,
    ChassisPTS,
    DriverID,
    License,
    DriverFL,
    DriverFLTime,
    TMPG,
    LMPG,
    MPG,
    TotalFuel,
    FuelUsed,
    LFuelUsed,
    CurrentSection, // "CurrentSection", "Section", "Sec"
    LastLine,       // "LastLine", "Line"
    SectionSpeed,   // "SectionSpeed", "SecSpd"
    LTR,
    Imp,
    MKR,
    PR,

    // --- Families by containment (the number n is parsed from the title)
    NthFastTime,        // "3rdFTime": n-th fastest lap time
    LapN,               // "LAP_12": lap time of lap n
    LapRankN,           // "LRank_4": position on lap n
    QualifyingLapRankN, // "QRank_2": position in qualifying lap n
    TopPercent,         // "TOP_20%": average of the best p per cent of the laps (n from the car's laps)
    TopLaps,            // "TOP_5": average of the n best laps

    // --- Track sections (the section index is found by name)
    SectionTime,         // a bare section name: the section's time in the current or last lap
    BestLapSection,      // "BL_" + section: section time within the best lap
    BestLapSectionDelta, // "BLD_" + section: best-lap section delta to the leader
    BestSection,         // "BS_" + section: best section time
    BestSectionDelta,    // "BSD_" + section: best section delta to the leader

    Count
};

// A title resolved: its column id, and the inputs parsed from the title.
struct ResolvedColumn
{
    ResultColumn Id = ResultColumn::None;
    int Number = 0;     // n of the families but TopPercent
    double Percent = 0; // p of TopPercent
    int Section = -1;   // section index of the section forms (index into the track's Sections)

    // n of a column for a car that has completed `laps` laps: for TopPercent p / 100 times the
    // laps, rounded to the nearest integer with halves to the even one, at least 1; else Number.
    int NumberFor(int64_t laps) const;
};

struct ExactColumnTitle
{
    const char* Title; // UTF-8
    ResultColumn Id;
};

namespace ColumnCatalogue {

// The 129 exact titles in the order they are tested.
std::span<const ExactColumnTitle> ExactTitles();
// The column id of an exact title, or None.
ResultColumn ExactColumn(const QString& title);
// The first exact title of a column id (the families and section forms have none).
QString TitleOf(ResultColumn id);

// The column of a title: exact, then the families, then the section forms (which need the
// model's track sections), else None. A family title whose number cannot be read ("LAP_x",
// "FTime") resolves to None, which shows an empty cell without a message.
ResolvedColumn Resolve(const QString& title, const RaceModel& model);
// Resolve without the section forms (a title that is no catalogue code resolves to None).
ResolvedColumn ResolveWithoutSections(const QString& title);

// The 14 default titles by session kind: the race set for run type "R", else the other set.
QStringList DefaultColumns(const QString& runType);
// The session status cell that goes with them: "Laps To Go" for a race, else "Time To Go".
QString DefaultStatusCaption(const QString& runType);
// The 60 titles the column editor offers, in their order.
const QStringList& OfferedTitles();

} // namespace ColumnCatalogue
