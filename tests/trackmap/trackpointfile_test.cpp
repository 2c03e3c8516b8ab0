/*
 * Follows track points from text to a usable list: a single line, then a whole file with the
 * number of its bad line, then the padding of the list, and finally the names that pair an outline
 * file with its pit lane file. The locale test changes process-wide settings and puts them back
 * before it asserts.
 */
#include "trackmap/trackpointfile.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

struct PointLineCase
{
    const char* line;
    PointFileKind kind;
    bool good;
    TTrackArray point;
};

} // namespace

TEST(TrackPointFile, ReadsPointLinesByTheFormatRules)
{
    // The first field is skipped and the next three must be finite numbers. An outline may add a
    // fourth number, which is 0 when the line ends early but an error when its field is empty, and
    // then a flag that only an exact T sets. A pit lane line accepts the empty field and drops the
    // flag. A decimal comma is not understood: 1,12,5,3,4 yields 12, 5, 3 and 4.
    const PointLineCase cases[] = {
        {"1,12.5,-3.25,7", PointFileKind::Outline, true, {12.5, -3.25, 7, 0, false}},
        {"1,12.5,-3.25,7,0,T", PointFileKind::Outline, true, {12.5, -3.25, 7, 0, true}},
        {"1,12.5,-3.25,7,,T", PointFileKind::Outline, false, {}},
        {"1,12.5,-3.25,7,0,t", PointFileKind::Outline, true, {12.5, -3.25, 7, 0, false}},
        {"1,12.5,-3.25,7,2.5,T,anything", PointFileKind::Outline, true, {12.5, -3.25, 7, 2.5, true}},
        {"1,12.5,-3.25,7,2.5, T", PointFileKind::Outline, true, {12.5, -3.25, 7, 2.5, false}},
        {"Point,Distance,X,Y", PointFileKind::Outline, false, {}},
        {"\"1,a\",12.5,3,4", PointFileKind::Outline, true, {12.5, 3, 4, 0, false}},
        {"1, 12.5 ,+3e1,-4E-1", PointFileKind::Outline, true, {12.5, 30, -0.4, 0, false}},
        {"   ", PointFileKind::Outline, false, {}},
        {"1,2,3", PointFileKind::Outline, false, {}},
        {"1,2,3,", PointFileKind::Outline, false, {}},
        {"1,2,3,inf", PointFileKind::Outline, false, {}},
        {"1,12,5,3,4", PointFileKind::Outline, true, {12, 5, 3, 4, false}},
        {"1,12.5,-3.25,7,,T", PointFileKind::PitLane, true, {12.5, -3.25, 7, 0, false}},
        {"1,12.5,-3.25,7,0,T", PointFileKind::PitLane, true, {12.5, -3.25, 7, 0, false}},
    };
    for (const PointLineCase& c : cases) {
        SCOPED_TRACE(c.line);
        const std::optional<TTrackArray> point = ParsePointLine(c.line, c.kind);
        // Stops the test before an empty optional could be dereferenced below.
        ASSERT_EQ(point.has_value(), c.good);
        if (c.good) {
            EXPECT_EQ(*point, c.point);
        }
    }
}

TEST(TrackPointFile, CountsLinesWithoutEmptyOnesAndKeepsTheLastLine)
{
    // Starts at -1 so that the 0 expected below must have been written by the parser.
    int bad = -1;
    TrackPointList points = ParsePointFile("0,0,1,1\r\n\r\n1,1,2,2\n2,2,3,3", PointFileKind::Outline, &bad);
    EXPECT_EQ(bad, 0);
    ASSERT_EQ(points.size(), 3); // the last line without a line break keeps its point
    EXPECT_EQ(points[2].X, 3);

    points = ParsePointFile("0,0,1,1\n\n\n1,1,2,2\n   \n", PointFileKind::Outline, &bad);
    EXPECT_EQ(bad, 3); // empty lines are not counted; the line of blanks is the third point line
    // One bad line empties the whole result, including the two good points ahead of it.
    EXPECT_TRUE(points.isEmpty());

    points = ParsePointFile("0,0,1,1\r1,1,2,2\r", PointFileKind::Outline, &bad);
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(points.size(), 2);
}

TEST(TrackPointFile, CompletesToThreeKPlusOnePoints)
{
    // Six points (last index 5) need one more to reach 7 = 3*2+1, and eight need two to reach 10 =
    // 3*3+1; seven points and one point already fit.
    const struct
    {
        int lastIndex;
        int added;
    } cases[] = {{5, 1}, {6, 0}, {7, 2}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastIndex);
        TrackPointList points;
        for (int i = 0; i <= c.lastIndex; ++i)
            points.push_back(TTrackArray{double(i) * 10, double(i) + 100, double(i) + 200, 1, true});
        CompleteTrackPoints(points);
        ASSERT_EQ(points.size(), c.lastIndex + 1 + c.added);
        // Padding takes the last point's distance and the first point's position, which closes the
        // loop: for last index 7 both added points are {70, 100, 200, 0, false}.
        for (int i = c.lastIndex + 1; i < points.size(); ++i)
            EXPECT_EQ(points[i], (TTrackArray{c.lastIndex * 10.0, 100, 200, 0, false}));
    }
}

TEST(TrackPointFile, ReadsAPointWhateverTheLocale)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Copied into a string because a later setlocale call may overwrite the returned buffer.
    const std::string cLocale = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // when installed
    const std::optional<TTrackArray> point = ParsePointLine("1,12.5,-3.25,7", PointFileKind::Outline);
    std::setlocale(LC_NUMERIC, cLocale.c_str());
    QLocale::setDefault(previous);
    ASSERT_TRUE(point);
    EXPECT_EQ(point->Distance, 12.5);
}

TEST(TrackPointFile, NamesThePitLaneAndOutlineFiles)
{
    EXPECT_EQ(PitLaneFileName(QStringLiteral("/m/Oval.csv")), QStringLiteral("/m/Oval_Pit.csv"));
    EXPECT_EQ(PitLaneFileName(QStringLiteral("/m.d/Oval")), QStringLiteral("/m.d/Oval_Pit.csv"));
    EXPECT_EQ(OutlineFileName(QStringLiteral("/m/Track_Pit.csv")), QStringLiteral("/m/Track.csv"));
    // Only a file name ending in _Pit.csv with something before it is shortened; a directory,
    // another extension or a bare _Pit stays as it is.
    EXPECT_EQ(OutlineFileName(QStringLiteral("/Maps_Pit/Track.csv")), QStringLiteral("/Maps_Pit/Track.csv"));
    EXPECT_EQ(OutlineFileName(QStringLiteral("/m/Track_Pit.zip")), QStringLiteral("/m/Track_Pit.zip"));
    EXPECT_EQ(OutlineFileName(QStringLiteral("/m/_Pit.csv")), QStringLiteral("/m/_Pit.csv"));
}
