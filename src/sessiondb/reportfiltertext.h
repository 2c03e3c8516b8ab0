#pragma once

// A filter typed by the user (or kept in settings and layout templates) read into a report
// filter: comparisons of a column with a number or a quoted text (= <> != < > <= >=, LIKE),
// joined by AND and OR, negated by NOT, grouped by parentheses. Column names must be among the
// table's columns (compared without regard to case, written as the table names them; a name
// with other characters than letters, digits, "_", "+" and "-" goes in square brackets).
// Values are kept as values: the filter runs as bound parameters, never as SQL text.

#include "sessiondb/reporttable.h"

#include <QString>
#include <QStringList>

#include <optional>

// The filter, or nullopt with the reason in `error` when the text is not such a filter. An empty
// (or blank) text is the empty filter.
std::optional<ReportFilter> ParseReportFilterText(const QString& text, const QStringList& columns,
                                                  QString* error = nullptr);
