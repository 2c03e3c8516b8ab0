/*
 * Turns the bytes of a point file into a point list and derives the outline and pit-lane file
 * names from each other. ParsePointFile cuts the bytes into lines and hands each non-empty one to
 * ParsePointLine, which takes its fields in order through NextField and a shared position. A
 * single bad line discards the whole result, so a caller gets a complete list or an empty one.
 */
#include "trackmap/trackpointfile.h"

#include "shared/numberformat.h"

#include <QFileInfo>

namespace {

// Splits off the next field at `pos`: a field that begins with a double quote runs to the next
// quote followed by "," (or to the end of the line) and loses its quotes. `pos` moves past the
// field's separator, or to npos after the last field.
std::string_view NextField(std::string_view line, size_t& pos)
{
    const size_t start = pos;
    if (start < line.size() && line[start] == '"') {
        // A quote closes the field only before a comma or at the line's end, so quotes inside stay
        // in the text: "a"b",5 gives a"b, then 5.
        for (size_t q = line.find('"', start + 1); q != std::string_view::npos; q = line.find('"', q + 1)) {
            if (q + 1 == line.size()) {
                pos = std::string_view::npos;
                return line.substr(start + 1, q - start - 1);
            }
            if (line[q + 1] == ',') {
                pos = q + 2;
                return line.substr(start + 1, q - start - 1);
            }
        }
        pos = std::string_view::npos;
        return line.substr(start + 1);
    }
    const size_t comma = line.find(',', start);
    if (comma == std::string_view::npos) {
        pos = std::string_view::npos;
        return line.substr(start);
    }
    pos = comma + 1;
    return line.substr(start, comma - start);
}

bool ReadNumber(std::string_view field, double& value)
{
    const std::optional<double> number = ParseDecimalBytes(field, NumberFormat::Point());
    if (!number)
        return false;
    value = *number;
    return true;
}

} // namespace

std::optional<TTrackArray> ParsePointLine(std::string_view line, PointFileKind kind)
{
    TTrackArray point;
    size_t pos = 0;
    NextField(line, pos); // the point number: ignored
    double* const columns[] = {&point.Distance, &point.X, &point.Y};
    for (double* column : columns) {
        // The npos test must come first: NextField called after the last field would pass npos to
        // substr, which throws std::out_of_range. A line that is too short is rejected here
        // instead.
        if (pos == std::string_view::npos || !ReadNumber(NextField(line, pos), *column))
            return std::nullopt;
    }
    // A pit-lane line stops here, so a malformed fifth field cannot make it bad; an outline line
    // may also end after Y.
    if (kind == PointFileKind::PitLane || pos == std::string_view::npos)
        return point;
    if (!ReadNumber(NextField(line, pos), point.Extra))
        return std::nullopt;
    if (pos != std::string_view::npos)
        point.OutlinePoint = NextField(line, pos) == "T";
    return point;
}

TrackPointList ParsePointFile(std::string_view bytes, PointFileKind kind, int* badLine)
{
    TrackPointList points;
    points.reserve(5000);
    *badLine = 0;
    int lineNumber = 0;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = pos;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        const std::string_view line = bytes.substr(pos, end - pos);
        pos = end;
        if (pos < bytes.size())
            pos += bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n' ? 2 : 1;
        if (line.empty())
            continue;
        ++lineNumber;
        const std::optional<TTrackArray> point = ParsePointLine(line, kind);
        if (!point) {
            *badLine = lineNumber;
            return {};
        }
        points.push_back(*point);
    }
    return points;
}

void CompleteTrackPoints(TrackPointList& points)
{
    if (points.isEmpty())
        return;
    const qsizetype last = points.size() - 1;
    if (last % 3 == 0)
        return;
    // Rounds the last index up to a multiple of 3: with 5 points, last is 4 and target 6, so two
    // points are added, making 7. A single point has last 0 and is left alone.
    const qsizetype target = last - last % 3 + 3;
    TTrackArray added;
    added.Distance = points[last].Distance;
    added.X = points.front().X;
    added.Y = points.front().Y;
    points.reserve(target + 1);
    while (points.size() <= target)
        points.push_back(added);
}

QString PitLaneFileName(const QString& outlineFile)
{
    const qsizetype slash = outlineFile.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = outlineFile.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a folder: "maps.v2/Track" keeps its whole name and
    // gives "maps.v2/Track_Pit.csv".
    const QString stem = dot > slash ? outlineFile.left(dot) : outlineFile;
    return stem + QStringLiteral("_Pit.csv");
}

QString OutlineFileName(const QString& chosenFile)
{
    static const QString pitCsv = QStringLiteral("_Pit.csv");
    if (!chosenFile.endsWith(pitCsv))
        return chosenFile;
    const qsizetype slash = chosenFile.lastIndexOf(QLatin1Char('/'));
    // For "maps/_Pit.csv" the 13 characters less 8 leave 5, equal to slash + 1, so no base name
    // would remain.
    if (chosenFile.size() - pitCsv.size() <= slash + 1)
        return chosenFile; // "_Pit.csv" is the whole base name
    return chosenFile.left(chosenFile.size() - pitCsv.size()) + QStringLiteral(".csv");
}
