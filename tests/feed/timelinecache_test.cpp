/*
 * Checks that TimeLineCache keeps giving the same answer as a direct FindTimeLine search while the
 * track's lines are changed behind its back. One cache lives through all steps and is never told
 * of a change, so an answer it wrongly kept would show up in the step after.
 */
#include <gtest/gtest.h>

#include "feed/timelinecache.h"
#include "model/racemodel.h"
#include "model/tracklookups.h"

#include <functional>
#include <string>
#include <utility>

namespace {

TTimeLine Line(const char* name)
{
    TTimeLine line;
    line.Name = QString::fromLatin1(name);
    return line;
}

} // namespace

// Every look-up, the first one of a name and the repeated one that the cache answers, gives the
// line FindTimeLine gives, however the lines changed in between.
TEST(TimeLineCache, AnswersAsTheTrackWhileItsLinesChange)
{
    RaceModel model;
    QList<TTimeLine>& lines = model.TrackModel.TimeLines;
    lines = {Line("SF"), Line("T1"), Line("T2")};
    TimeLineCache cache;
    const std::string longName(20, 'L');
    struct Step
    {
        const char* what;
        std::function<void()> change;
    };
    // The steps build on each other, so their order matters. By the rename the list is T1, SF, T2,
    // PI, T1, so index 2 is T2: from then on "T9" must be found and "T2" must not, until the list
    // is replaced.
    const Step steps[] = {
        {"unchanged", [] {}},
        {"a line added", [&] { lines.append(Line("PI")); }},
        {"lines sorted in place", [&] { std::swap(lines[0], lines[1]); }},
        {"a name given to a second line", [&] { lines.append(Line("T1")); }},
        {"the first of two lines of a name moved behind the other",
         [&] { std::swap(lines[0], lines[lines.size() - 1]); }},
        {"a line renamed", [&] { lines[2].Name = QStringLiteral("T9"); }},
        {"a long name added", [&] { lines.append(Line(longName.c_str())); }},
        {"replaced whole",
         [&] {
             lines = {Line("T2"), Line("SF")};
         }},
        {"emptied", [&] { lines.clear(); }},
    };
    for (const Step& step : steps) {
        step.change();
        for (const std::string name : {"SF", "T1", "T2", "T9", "PI", "", longName.c_str()}) {
            const QLatin1StringView text(name.data(), qsizetype(name.size()));
            for (int repeat = 0; repeat < 2; ++repeat)
                EXPECT_EQ(cache.Find(model, name), FindTimeLine(model, text))
                    << step.what << ", line '" << name << "', look-up " << repeat;
        }
    }
}
