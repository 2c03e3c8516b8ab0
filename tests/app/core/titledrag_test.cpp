#include <gtest/gtest.h>

#include "app/core/titledrag.h"

#include <vector>

namespace {

using Step = TitleDragTracker::Step;
using Result = TitleDragTracker::Result;

// Two floating windows under a window manager's frames (20-pixel title bars): window 2 lies on top
// of window 1 where they overlap.
const QList<TitleDragTracker::Window> kWindows = {
    {2, QRect(300, 100, 208, 124), QRect(304, 120, 200, 100)},
    {1, QRect(100, 100, 308, 224), QRect(104, 120, 300, 200)},
};

struct TitleSample
{
    QPoint pointer;
    bool held;
    bool control;
    Result expected;
};

void RunTitleSamples(const std::vector<TitleSample>& samples, bool firstLookReleased = true)
{
    TitleDragTracker tracker(10);
    if (firstLookReleased)
        tracker.Sample({0, 0}, false, false, kWindows);
    for (size_t i = 0; i < samples.size(); ++i) {
        const TitleSample& s = samples[i];
        EXPECT_EQ(tracker.Sample(s.pointer, s.held, s.control, kWindows), s.expected) << "sample " << i;
    }
}

} // namespace

TEST(TitleDragTracker, APressOnTheTitleBarBeginsADragOnceThePointerWentTheDragDistanceAndDropsOnRelease)
{
    RunTitleSamples({
        {{200, 110}, true, false, {Step::Press, 1, {200, 110}}},
        {{205, 112}, true, false, {}}, // not yet the drag distance: a click on the title
        {{215, 110}, true, false, {Step::Begin, 1, {215, 110}}},
        {{400, 400}, true, false, {Step::Move, 1, {400, 400}}},
        {{420, 420}, false, false, {Step::Drop, 1, {420, 420}}},
        {{420, 420}, false, false, {}},
    });
}

TEST(TitleDragTracker, AClickOnTheTitleBarOrAPressElsewhereDragsNothing)
{
    RunTitleSamples({
        {{200, 110}, true, false, {Step::Press, 1, {200, 110}}},
        {{202, 110}, false, false, {}},
        // In a window's client area (a drag in its grid): nothing until the button is released.
        {{200, 200}, true, false, {}},
        {{500, 500}, true, false, {}},
        {{500, 500}, false, false, {}},
        // Outside every window.
        {{700, 700}, true, false, {}},
        {{200, 110}, true, false, {}},
        {{200, 110}, false, false, {}},
    });
}

TEST(TitleDragTracker, TheWindowOnTopTakesThePress)
{
    // Window 2's title bar lies over window 1's client area, window 1's title bar under window 2.
    RunTitleSamples({
        {{350, 110}, true, false, {Step::Press, 2, {350, 110}}},
        {{380, 110}, true, false, {Step::Begin, 2, {380, 110}}},
        {{380, 110}, false, false, {Step::Drop, 2, {380, 110}}},
    });
}

TEST(TitleDragTracker, AButtonHeldAtTheFirstLookStartsNothingUntilReleased)
{
    RunTitleSamples({{{200, 110}, true, false, {}},
                     {{260, 110}, true, false, {}},
                     {{260, 110}, false, false, {}},
                     {{200, 110}, true, false, {Step::Press, 1, {200, 110}}}},
                    false);
}

TEST(TitleDragTracker, CtrlMakesItAPlainMoveThatDocksNowhere)
{
    RunTitleSamples({
        {{200, 110}, true, false, {Step::Press, 1, {200, 110}}},
        {{260, 110}, true, true, {Step::Begin, 1, {260, 110}, true}},
        {{300, 300}, true, true, {Step::Move, 1, {300, 300}, true}},
        {{300, 300}, false, true, {Step::Cancel, 1, {300, 300}, true}},
    });
}
