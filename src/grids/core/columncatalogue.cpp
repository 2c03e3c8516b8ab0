/*
 * Turns a column title into a column id plus any number, percentage or section index carried by
 * the title. One table of exact titles feeds the hash lookup, the reverse lookup from id to title
 * and the public span. A title missing from that table goes through the families, which stop the
 * search once a marker is found, and only then through the track's section names. Percentages stay
 * unconverted until NumberFor gets a car's lap count. The default and offered title lists are
 * separate and hold plain titles that go through the same resolution.
 */
#include "grids/core/columncatalogue.h"

#include "model/racemodel.h"
#include "model/tracklookups.h"

#include <QHash>

#include <array>
#include <cmath>

namespace {

using C = ResultColumn;

// Order matters where titles share an id, because TitleOf returns the first one. Keep the size
// equal to the number of rows: a larger size compiles but adds entries with a null title. The
// space after \xB1 also ends the hex escape, which would otherwise take in the F of "FLT".
constexpr std::array<ExactColumnTitle, 129> kExact{{
    {"CK", C::CK},
    {"P", C::P},
    {"Nr", C::Nr},
    {"Name", C::Name},
    {"FL", C::FL},
    {"FastTime", C::FastTime},
    {"BestSpeed", C::BestSpeed},
    {"LapTime", C::LapTime},
    {"LastTime", C::LapTime},
    {"Laps", C::Laps},
    {"LastSpeed", C::LastSpeed},
    {"Pace", C::Pace},
    {"\xC2\xB1 FLT", C::FLTDiff},
    {"Gap", C::Gap},
    {"CLSGap", C::CLSGap},
    {"Gap SPD", C::GapSpd},
    {"GapOnTrack", C::GapOnTrack},
    {"GapToNext", C::GapToNext},
    {"TOD", C::TOD},
    {"ElapsedTime", C::ElapsedTime},
    {"PTS", C::PTS},
    {"PTime", C::PTime},
    {"\xC2\xB1 PT", C::PTDiff},
    {"FTwoA", C::FTwoA},
    {"FTwOT", C::FTwOT},
    {"FTwoOT", C::FTwoOT},
    {"PIC", C::PIC},
    {"CLASS", C::CLASS},
    {"STINT", C::STINT},
    {"Diff", C::Diff},
    {"CLSDiff", C::CLSDiff},
    {"Diff SPD", C::DiffSpd},
    {"Gap2Us", C::Gap2Us},
    {"TrackGap2Us", C::TrackGap2Us},
    {"BehindUs", C::BehindUs},
    {"AheadUs", C::AheadUs},
    {"L2Pass", C::L2Pass},
    {"Pits", C::Pits},
    {"LSP", C::LSP},
    {"LSP_MAX", C::LSP_MAX},
    {"LSP_MAXG", C::LSP_MAXG},
    {"LSP_LAST", C::LSP_LAST},
    {"GLSP", C::GLSP},
    {"TCL", C::TCL},
    {"LST", C::LST},
    {"TSP", C::TSP},
    {"LapsDown", C::LapsDown},
    {"LD", C::LapsDown},
    {"OR", C::OR},
    {"BestTime", C::BestTime},
    {"Status", C::Status},
    {"St", C::St},
    {"Led", C::Led},
    {"MNT", C::MNT},
    {"P2P", C::P2P},
    {"Tire", C::Tire},
    {"TireLaps", C::TireLaps},
    {"LPit", C::LPit},
    {"Outing Laps", C::OutingLaps},
    {"MSP", C::MSP},
    {"ThisPit", C::ThisPit},
    {"LastPit", C::LastPit},
    {"QWU", C::QWU},
    {"QL1", C::QL1},
    {"QL2", C::QL2},
    {"QL3", C::QL3},
    {"QL4", C::QL4},
    {"QTotal", C::QTotal},
    {"QLTime", C::QLTime},
    {"QSpeed", C::QSpeed},
    {"QStatus", C::QStatus},
    {"QLaps", C::QLaps},
    {"QRank", C::QRank},
    {"QAttempt", C::QAttempt},
    {"QDay", C::QDay},
    {"QTarget", C::QTarget},
    {"QTotal+", C::QTotalPlus},
    {"Tow FL", C::TowFL},
    {"Tow LL", C::TowLL},
    {"Proj.", C::Proj},
    {"PIC+", C::PICPlus},
    {"P+", C::PPlus},
    {"LP+", C::LPPlus},
    {"LLR", C::LLR},
    {"NTFLap", C::NTFLap},
    {"NTFTime", C::NTFTime},
    {"NTFSpeed", C::NTFSpeed},
    {"NTR", C::NTR},
    {"Team", C::Team},
    {"Make", C::Make},
    {"Engine", C::Engine},
    {"Chassis", C::Chassis},
    {"Aero", C::Aero},
    {"TireSupplier", C::TireSupplier},
    {"MaxL", C::MaxL},
    {"L2G", C::L2G},
    {"RollAvg", C::RollAvg},
    {"BRollLap", C::BRollLap},
    {"BP", C::BP},
    {"Passes", C::Passes},
    {"Optimal", C::Optimal},
    {"Sponsor", C::Sponsor},
    {"TopSpeed", C::TopSpeed},
    {"LastTrap", C::LastTrap},
    {"2ndFTime", C::SecondFTime},
    {"EntrantPTS", C::EntrantPTS},
    {"EnginePTS", C::EnginePTS},
    {"ChassisPTS", C::ChassisPTS},
    {"DriverID", C::DriverID},
    {"License", C::License},
    {"DriverFL", C::DriverFL},
    {"DriverFLTime", C::DriverFLTime},
    {"TMPG", C::TMPG},
    {"LMPG", C::LMPG},
    {"MPG", C::MPG},
    {"TotalFuel", C::TotalFuel},
    {"FuelUsed", C::FuelUsed},
    {"LFuelUsed", C::LFuelUsed},
    {"CurrentSection", C::CurrentSection},
    {"Section", C::CurrentSection},
    {"Sec", C::CurrentSection},
    {"LastLine", C::LastLine},
    {"Line", C::LastLine},
    {"SectionSpeed", C::SectionSpeed},
    {"SecSpd", C::SectionSpeed},
    {"LTR", C::LTR},
    {"Imp", C::Imp},
    {"MKR", C::MKR},
    {"PR", C::PR},
}};

const QHash<QString, ResultColumn>& ExactIndex()
{
    // Built once, on the first call, and shared by all later lookups.
    static const QHash<QString, ResultColumn> index = [] {
        QHash<QString, ResultColumn> h;
        // The first row wins if a title is ever listed twice, as a scan from the top of the table
        // would decide.
        for (const ExactColumnTitle& t : kExact)
            if (!h.contains(QString::fromUtf8(t.Title)))
                h.insert(QString::fromUtf8(t.Title), t.Id);
        return h;
    }();
    return index;
}

// The text left of a family title once its marker (and, for the ordinals, the suffixes) are
// removed, read as a whole number.
bool ReadInteger(QString text, int& n)
{
    bool ok = false;
    // toInt leaves n at 0 on failure and accepts a sign, and no range is checked here, so the
    // number can be zero or negative.
    n = text.trimmed().toInt(&ok);
    return ok;
}

// Removes one occurrence only, whereas QString::remove with a text removes all of them. A section
// name that itself contains the marker therefore keeps its own copy.
QString CatalogueWithoutFirst(QString text, QLatin1StringView marker)
{
    const qsizetype at = text.indexOf(marker);
    if (at >= 0)
        text.remove(at, marker.size());
    return text;
}

ResolvedColumn Family(ResultColumn id, int n)
{
    ResolvedColumn r;
    r.Id = id;
    r.Number = n;
    return r;
}

// The families by containment; `matched` tells whether the title belongs to one (a title of a
// family whose number cannot be read resolves to None and is not tried further).
ResolvedColumn ResolveFamily(const QString& title, bool& matched)
{
    // Set at the start so that each return inside a family branch counts as a match, even with an
    // unreadable number; only the fall-through at the end clears it.
    matched = true;
    int n = 0;
    // "3rdFTime" loses "FTime" and then "rd", which leaves 3. The exact titles must be tried
    // earlier, since "NTFTime" also contains this marker and would end here as None.
    if (title.contains(QLatin1StringView("FTime"))) {
        QString t = title;
        t.remove(QLatin1StringView("FTime"));
        for (const char* suffix : {"th", "nd", "st", "rd"})
            t.remove(QLatin1StringView(suffix));
        return ReadInteger(t, n) ? Family(C::NthFastTime, n) : ResolvedColumn{};
    }
    // The underscore is part of each marker, so the exact title "QRank" is no member of this
    // family, while "QRank_2" gives 2.
    for (const auto& [marker, id] :
         {std::pair{QLatin1StringView("LAP_"), C::LapN}, std::pair{QLatin1StringView("LRank_"), C::LapRankN},
          std::pair{QLatin1StringView("QRank_"), C::QualifyingLapRankN}}) {
        if (title.contains(marker)) {
            QString t = title;
            t.remove(marker);
            return ReadInteger(t, n) ? Family(id, n) : ResolvedColumn{};
        }
    }
    if (title.contains(QLatin1StringView("TOP_"))) {
        // Tested before the whole-number form, which could not read the percent sign: "TOP_12.5%"
        // gives Percent 12.5, "TOP_5" gives Number 5.
        if (title.contains(QLatin1Char('%'))) {
            const QString t =
                CatalogueWithoutFirst(CatalogueWithoutFirst(title, QLatin1StringView("TOP_")), QLatin1StringView("%"));
            bool ok = false;
            const double p = t.trimmed().toDouble(&ok);
            if (!ok || !std::isfinite(p))
                return {};
            ResolvedColumn r;
            r.Id = C::TopPercent;
            r.Percent = p;
            return r;
        }
        return ReadInteger(CatalogueWithoutFirst(title, QLatin1StringView("TOP_")), n) ? Family(C::TopLaps, n)
                                                                                       : ResolvedColumn{};
    }
    matched = false;
    return {};
}

} // namespace

int ResolvedColumn::NumberFor(int64_t laps) const
{
    if (Id != C::TopPercent)
        return Number;
    // 20 per cent of 37 laps is 7.4 and gives 7; 50 per cent of 5 laps is 2.5 and gives 2, while
    // 50 per cent of 7 is 3.5 and gives 4.
    const double n = std::nearbyint(Percent / 100.0 * double(laps)); // halves to the even one
    // Written as a negation so that a NaN would also give 1, as zero laps do.
    if (!(n >= 1))
        return 1;
    // Capped before the cast, because converting a double outside the range of int is undefined.
    return n > 1e9 ? 1000000000 : int(n);
}

namespace ColumnCatalogue {

std::span<const ExactColumnTitle> ExactTitles()
{
    return kExact;
}

ResultColumn ExactColumn(const QString& title)
{
    return ExactIndex().value(title, C::None);
}

// Scans in table order, so a shared id gives its first title: LastLine gives "LastLine" even if
// the column was titled "Line". None matches no row and gives an empty text.
QString TitleOf(ResultColumn id)
{
    for (const ExactColumnTitle& t : kExact)
        if (t.Id == id)
            return QString::fromUtf8(t.Title);
    return {};
}

ResolvedColumn ResolveWithoutSections(const QString& title)
{
    ResolvedColumn r;
    r.Id = ExactColumn(title);
    if (r.Id != C::None)
        return r;
    bool matched = false;
    // The flag is not needed here, as no further step follows the families.
    return ResolveFamily(title, matched);
}

ResolvedColumn Resolve(const QString& title, const RaceModel& model)
{
    ResolvedColumn r;
    // Exact titles come first, so a track section named like one, such as "Gap", cannot take over
    // that column.
    r.Id = ExactColumn(title);
    if (r.Id != C::None)
        return r;
    bool matched = false;
    r = ResolveFamily(title, matched);
    // A family title with an unreadable number stops here as None, even if a track section has
    // that very name. An empty title is never looked up as a section.
    if (matched || title.isEmpty())
        return r;
    if (const int s = FindSection(model, title); s >= 0) {
        r.Id = C::SectionTime;
        r.Section = s;
        return r;
    }
    // No marker here contains another, as the D comes before the underscore, so "BLD_" titles do
    // not match "BL_".
    for (const auto& [marker, id] : {std::pair{QLatin1StringView("BL_"), C::BestLapSection},
                                     std::pair{QLatin1StringView("BLD_"), C::BestLapSectionDelta},
                                     std::pair{QLatin1StringView("BS_"), C::BestSection},
                                     std::pair{QLatin1StringView("BSD_"), C::BestSectionDelta}}) {
        if (!title.contains(marker))
            continue;
        // "BS_T1" looks up the section "T1". When no section has the remaining name, the loop goes
        // on to the next marker.
        if (const int s = FindSection(model, CatalogueWithoutFirst(title, marker)); s >= 0) {
            r.Id = id;
            r.Section = s;
            return r;
        }
    }
    return {};
}

QStringList DefaultColumns(const QString& runType)
{
    // Compared exactly, so an empty or lower-case run type gets the second set.
    if (runType == QLatin1StringView("R"))
        return {"CK",      "P",   "CLASS", "PIC",    "Nr",  "Name", "Laps",
                "LapTime", "Gap", "Diff",  "Gap2Us", "LSP", "Pits", "Status"};
    return {"CK",      "P",    "CLASS", "PIC", "Nr",     "Name",  "FastTime",
            "LapTime", "Laps", "FL",    "Gap", "Gap2Us", "Proj.", "Status"};
}

QString DefaultStatusCaption(const QString& runType)
{
    return runType == QLatin1StringView("R") ? QStringLiteral("Laps To Go") : QStringLiteral("Time To Go");
}

const QStringList& OfferedTitles()
{
    // "3rdFTime" is the one title here without a row in the exact table; it resolves through the
    // "FTime" family with 3.
    static const QStringList titles{
        "P",        "Nr",           "Name",        "Laps",    "LapTime",     "LastSpeed", "Pace",        "FL",
        "FastTime", "BestSpeed",    "ElapsedTime", "Gap",     "Diff",        "Gap2Us",    "LapsDown",    "Status",
        "St",       "Led",          "MaxL",        "L2G",     "TrackGap2Us", "BehindUs",  "AheadUs",     "LLR",
        "Pits",     "LPit",         "LSP",         "LSP_MAX", "LSP_LAST",    "TSP",       "Outing Laps", "MSP",
        "ThisPit",  "LastPit",      "Line",        "RollAvg", "GapOnTrack",  "GapToNext", "Proj.",       "P+",
        "LP+",      "Optimal",      "BRollLap",    "LTR",     "CLASS",       "PIC",       "CLSDiff",     "CLSGap",
        "DriverFL", "DriverFLTime", "Team",        "Engine",  "Sponsor",     "Make",      "CK",          "TopSpeed",
        "LastTrap", "2ndFTime",     "3rdFTime",    "Imp"};
    return titles;
}

} // namespace ColumnCatalogue
