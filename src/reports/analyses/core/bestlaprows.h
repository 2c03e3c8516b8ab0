#pragma once

// A row of the best-lap table while the refresh computes it: the values are written to the table
// in one go once the ranks and section deltas are known. A value left unset is written null.

#include "reports/analyses/core/bestlaptable.h"

#include <QVariant>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct BestLapSectionValues
{
    std::optional<int64_t> time;
    std::optional<int64_t> delta;
    std::optional<int64_t> rank;
};

struct BestLapTable::Row
{
    explicit Row(size_t sectionCount) : sections(sectionCount) {}

    void set(BestLapColumn column, const QVariant& value) { values[size_t(column)] = value; }
    void set(BestLapColumn column, int64_t value) { values[size_t(column)] = QVariant(qint64(value)); }
    const QVariant& value(BestLapColumn column) const { return values[size_t(column)]; }

    std::array<QVariant, kBestLapFixedColumns> values;
    std::vector<BestLapSectionValues> sections; // by place in ShownSections()
};
