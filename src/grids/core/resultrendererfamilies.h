#pragma once

// The renderer families of the results grid, one source file each. A family's Register function
// puts its renderers into the slots of its column ids; ResultRenderers() (resultrenderers.cpp)
// calls every one of them once. To add renderers, fill the family's own file; to add a family,
// declare its function here and call it in resultrenderers.cpp.

class ResultRendererTable;

void RegisterTeamCarColumns(ResultRendererTable& table);  // teamcarcolumns.cpp: Gap2Us, TrackGap2Us, BehindUs, AheadUs
void RegisterIdentityColumns(ResultRendererTable& table); // identitycolumns.cpp: CK, P, Nr, Name, PTS, PIC, CLASS, ...
void RegisterLapTimeColumns(ResultRendererTable& table); // laptimecolumns.cpp: FL, FastTime, LapTime, Laps, Tow FL, ...
void RegisterGapColumns(ResultRendererTable& table); // gapcolumns.cpp: Pace, Gap, Diff, GapOnTrack, LapsDown, LTR, ...
void RegisterPitStintColumns(ResultRendererTable& table); // pitstintcolumns.cpp: STINT, Pits, LSP, TSP, ThisPit, ...
void RegisterOvalQualifyingColumns(ResultRendererTable& table); // ovalqualifyingcolumns.cpp: QWU, QL1..QL4, QTotal, ...
void RegisterProjectionColumns(
    ResultRendererTable& table); // projectioncolumns.cpp: Proj., P+, LP+, L2Pass, Imp, MKR, ...
void RegisterEntrantColumns(
    ResultRendererTable& table); // entrantcolumns.cpp: Team, Make, Engine, DriverID, TireLaps, ...
void RegisterFuelColumns(
    ResultRendererTable& table); // fuelcolumns.cpp: TMPG, LMPG, MPG, TotalFuel, FuelUsed, LFuelUsed
void RegisterLapStatisticsColumns(
    ResultRendererTable& table); // lapstatisticscolumns.cpp: NTF*, FTwoA, 2ndFTime, the families
void RegisterSectionColumns(
    ResultRendererTable& table); // sectioncolumns.cpp: CurrentSection, LastLine, SectionSpeed, sections
