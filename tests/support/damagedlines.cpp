/*
 * Splits a line at its bars and puts it together again in damaged forms, first the shortened ones,
 * then those with one field replaced. The first field stays intact in every copy.
 */
#include "support/damagedlines.h"

#include <string_view>

std::vector<std::string> DamagedLines(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t bar = line.find('|'); bar != std::string::npos; bar = line.find('|', start)) {
        fields.push_back(line.substr(start, bar - start));
        start = bar + 1;
    }
    fields.push_back(line.substr(start));

    std::vector<std::string> lines;
    std::string prefix = fields[0];
    for (size_t i = 1; i < fields.size(); ++i) {
        // Stored before field i is joined on, so the whole line is not among the cuts: "a|b|c"
        // gives "a" and "a|b".
        lines.push_back(prefix);
        prefix += '|';
        prefix += fields[i];
    }
    for (size_t i = 1; i < fields.size(); ++i) {
        for (const char* junk : {"", "\"|", "-", "FFFFFFFFFFFFFFFFF", "7FFFFFFF", "\xFF\xFE"}) {
            std::string damaged = fields[0];
            for (size_t j = 1; j < fields.size(); ++j) {
                damaged += '|';
                damaged += j == i ? std::string_view(junk) : std::string_view(fields[j]);
            }
            lines.push_back(damaged);
        }
    }
    return lines;
}
