/*
 * Checks how cars are marked as selected and how they are hidden. Selection lives in two places,
 * the Selected flag in the model and CarColors.ini on disk, and the tests compare both after each
 * change. Cars are addressed by their number as text, and the rig builds "1" to "4" at list
 * indexes 0 to 3.
 */
#include <gtest/gtest.h>

#include "grids/core/carselection.h"
#include "model/racemodel.h"
#include "shared/inifile.h"
#include "support/modelbuilder.h"
#include "support/scopeddatafolder.h"

namespace {

struct SelectionRig
{
    ScopedDataFolder data;
    RaceModel model;

    SelectionRig()
    {
        ModelBuildParams params;
        params.cars = 4;
        params.laps = 3;
        BuildRaceModel(model, params);
    }
    bool SelectedInFile(const QString& number) const
    {
        // Opens the file anew on each call, so it sees what was really saved and not a cached
        // value.
        return IniFile(data.Path(QStringLiteral("CarColors.ini"))).ReadBool(number, QStringLiteral("Selected"), false);
    }
};

} // namespace

TEST(CarSelection, CheckMarkTogglesAKnownCarAndWritesTheCarColourFile)
{
    SelectionRig rig;
    bool saved = false;
    // The result is the index of the car in the list, so number "2" gives 1.
    EXPECT_EQ(ToggleCarSelected(rig.model, "2", &saved), 1);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(rig.model.CompetitorList[1].Selected);
    EXPECT_TRUE(rig.SelectedInFile("2"));
    EXPECT_EQ(ToggleCarSelected(rig.model, "2"), 1);
    EXPECT_FALSE(rig.SelectedInFile("2"));

    const qsizetype cars = rig.model.CompetitorList.size();
    // An unknown number gives -1, sets saved back to false and must not add a car.
    EXPECT_EQ(ToggleCarSelected(rig.model, "999", &saved), -1);
    EXPECT_FALSE(saved);
    EXPECT_EQ(rig.model.CompetitorList.size(), cars);
}

TEST(CarSelection, SelectingEveryListedCarChecksThoseAlreadyCheckedTooAndClearingIsSaved)
{
    SelectionRig rig;
    rig.model.CompetitorList[0].Selected = true;
    // Car "1" was checked only in the model, so finding it in the file below shows that it is
    // written even without a change. The unknown "999" is passed over and does not make the call
    // fail.
    ASSERT_TRUE(SetCarsSelected(rig.model, {"1", "2", "3", "999"}, true));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(rig.model.CompetitorList[i].Selected) << i;
    EXPECT_FALSE(rig.model.CompetitorList[3].Selected);
    EXPECT_TRUE(rig.SelectedInFile("1"));
    ASSERT_TRUE(SetCarsSelected(rig.model, {"1", "2", "3"}, false));
    EXPECT_FALSE(rig.model.CompetitorList[0].Selected);
    EXPECT_FALSE(rig.SelectedInFile("1"));
}

TEST(CarSelection, HideCommandsPutTheStatusInParentheses)
{
    EXPECT_EQ(HiddenStatus("Active"), "(Active)");
    EXPECT_EQ(HiddenStatus("In Pit"), "(Active)");
    EXPECT_EQ(HiddenStatus("IN PIT"), "(Active)");
    EXPECT_FALSE(HiddenStatus("active").has_value());
    EXPECT_FALSE(HiddenStatus("Off-Track").has_value());

    SelectionRig rig;
    rig.model.CompetitorList[1].Status = QStringLiteral("In Pit");
    HideAllCars(rig.model);
    EXPECT_EQ(rig.model.CompetitorList[0].Status, "(Active)");
    // HideAllCars keeps a pit status apart as "(Pit)", while HiddenStatus above turns the same
    // text into "(Active)".
    EXPECT_EQ(rig.model.CompetitorList[1].Status, "(Pit)");
}
