#pragma once

// The rows of the split analysis while a refresh computes them (splitanalysis.h): what each column
// of "FastestSplits" gets, an empty value for a column left empty.

#include "reports/analyses/core/splitanalysis.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

using SplitValue = std::optional<int64_t>;

// The columns of one section of one row.
struct SplitSectionValues
{
    SplitValue value, delta, sr, lap, elapsed, tod, t10, t05, sd, median;
};

struct SplitAnalysisTable::Row
{
    SplitValue rank;
    QString no, cls, rating, driver, engine; // a null text is an empty column
    SplitValue lapTime, fLapTime, deltaLap, deltaFL2OL;
    std::vector<SplitSectionValues> sections; // by the table's sections
};

struct SplitAnalysisTable::Section
{
    int position = -1; // in the track's section list
    QString name;
    int column = -1; // the section's own column in the table; its companions follow
    QString kind;
};
