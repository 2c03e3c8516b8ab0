#pragma once

// Damaged copies of a good feed line for robustness tests: the line cut after each of its fields,
// and the line with each field in turn replaced by junk (empty text, a quote and separator, "-",
// 17 F digits, 7FFFFFFF, non-ASCII bytes). Lines are written with "|" for the separator.

#include <string>
#include <vector>

std::vector<std::string> DamagedLines(const std::string& line);
