/*
 * Checks which picture file a car ends up with when FindCompetitor creates it or is forced to read
 * its settings again. Each test fills a temporary data folder and, except in the test without a
 * loader, puts a fake loader in place that notes the paths it is asked for. The car's
 * NumberPicture then shows which file was chosen and as which kind. The folder and the loader have
 * to exist before the car does, because creating the car is what triggers the search.
 */
#include <gtest/gtest.h>

#include "model/carpictures.h"
#include "model/competitorregistry.h"
#include "model/pictureloader.h"
#include "support/elementat.h"
#include "support/fakepictureloader.h"
#include "support/scopeddatafolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <memory>

namespace {

// Null stands for two cases here: the car has no picture, or it has one that the fake loader did
// not make.
const FakePicture* PictureOf(const RaceModel& model, int index)
{
    return dynamic_cast<const FakePicture*>(PictureObjectOf(ElementAt(model.CompetitorList, index).NumberPicture));
}

// The picture file a new car with the number gets: its name in the pictures folder and its kind
// (as a letter B, P or J), or "" for none.
QString PictureOfNewCar(const ScopedDataFolder& data, const QString& number, QStringList* messages = nullptr)
{
    // A fresh model on each call means the number is not known yet, so FindCompetitor creates the
    // car and reads the files as they are now.
    RaceModel model;
    if (messages)
        model.UserMessage = [messages](const QString& text) { messages->append(text); };
    const int i = FindCompetitor(model, number, true);
    const FakePicture* picture = PictureOf(model, i);
    if (!picture)
        return {};
    // A kind other than Bitmap and Png is shown as J.
    const char kind = picture->kind == PictureKind::Bitmap ? 'B' : picture->kind == PictureKind::Png ? 'P' : 'J';
    return QDir(data.Path("CarNumbers")).relativeFilePath(picture->path) + QLatin1Char(' ') + QLatin1Char(kind);
}

} // namespace

// A section for the car in CarColors.ini turns the order of the search around: bitmap, PNG, JPEG
// with one, but PNG, JPEG, bitmap without.
TEST(CarPictures, TryOrderDependsOnTheColourSection)
{
    struct Case
    {
        const char* what;
        bool section;
        QStringList files;
        QString expected;
    };
    const Case cases[] = {
        {"section: bitmap first", true, {"7.png", "7.jpg", "7.bmp"}, "7.bmp B"},
        {"section: then PNG", true, {"7.png", "7.jpg"}, "7.png P"},
        {"section: JPEG last", true, {"7.jpg"}, "7.jpg J"},
        {"no section: PNG first", false, {"7.png", "7.jpg", "7.bmp"}, "7.png P"},
        {"no section: then JPEG", false, {"7.jpg", "7.bmp"}, "7.jpg J"},
        {"no section: bitmap last", false, {"7.bmp"}, "7.bmp B"},
        {"no files", false, {}, ""},
        {"other numbers' files", true, {"77.bmp", "17.png"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedDataFolder data;
        FakePictureLoader loader;
        // The file exists in both cases and holds a section either way, so only a section for car
        // 7 itself can make the difference.
        ASSERT_TRUE(data.Write("CarColors.ini", c.section ? "[7]\nCarColor=1\n" : "[8]\nCarColor=1\n"));
        for (const QString& file : c.files)
            ASSERT_TRUE(data.Write("CarNumbers/" + file, "picture"));
        EXPECT_EQ(PictureOfNewCar(data, "7"), c.expected);
    }
}

// The bitmap key may name a file anywhere inside the data folder, by relative or absolute path,
// but a path that ends up outside gives no picture.
TEST(CarPictures, BitmapKeyNamesTheFileInsideTheDataFolder)
{
    ScopedDataFolder data;
    FakePictureLoader loader;
    QTemporaryDir outside;
    ASSERT_TRUE(data.Write("CarNumbers/seven.bmp", "picture"));
    // This picture would be found by number, so an empty result below proves that a rejected or
    // missing key does not fall back to it.
    ASSERT_TRUE(data.Write("CarNumbers/7.png", "picture"));
    ASSERT_TRUE(data.Write("logos/seven.bmp", "picture"));
    QFile outsideFile(outside.filePath("secret.bmp"));
    ASSERT_TRUE(outsideFile.open(QIODevice::WriteOnly));
    outsideFile.write("picture");
    outsideFile.close();
    // The link's own path lies inside the pictures folder, so only following it to its target
    // shows that the file is outside.
    ASSERT_TRUE(QFile::link(outside.filePath("secret.bmp"), data.Path("CarNumbers/link.bmp")));

    struct Case
    {
        const char* what;
        QString key;
        QString expected;
    };
    const Case cases[] = {
        {"relative to the pictures folder", "seven.bmp", "seven.bmp B"},
        {"elsewhere in the data folder", "../logos/seven.bmp", "../logos/seven.bmp B"},
        {"absolute inside the data folder", data.Path("logos/seven.bmp"), "../logos/seven.bmp B"},
        {"absolute outside", outside.filePath("secret.bmp"), ""},
        {"climbing out", "../../" + QFileInfo(outside.path()).fileName() + "/secret.bmp", ""},
        {"a link pointing outside", "link.bmp", ""},
        {"a missing file: no number picture either", "missing.bmp", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(data.Write("CarColors.ini", "[7]\nbitmap=" + c.key.toUtf8() + "\n"));
        EXPECT_EQ(PictureOfNewCar(data, "7"), c.expected);
    }
    // An empty result could also come from a load that was tried and failed, so the requested
    // paths are checked as well.
    for (const QString& path : loader.Requested())
        EXPECT_TRUE(path.startsWith(data.Folder())) << qPrintable(path);
}

// A file that is found but cannot be loaded leaves the car without a picture. The user hears of it
// only for a JPEG of a car that has its own section.
TEST(CarPictures, FailingPictureLeavesNoneAndOnlyAnOwnJpegIsReported)
{
    struct Case
    {
        const char* what;
        bool section;
        QString file;
        bool reported;
    };
    const Case cases[] = {
        {"JPEG of a car with a section", true, "7.jpg", true},
        {"JPEG of a car without a section", false, "7.jpg", false},
        {"PNG of a car with a section", true, "7.png", false},
        {"bitmap of a car with a section", true, "7.bmp", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedDataFolder data;
        FakePictureLoader loader;
        ASSERT_TRUE(data.Write("CarColors.ini", c.section ? "[7]\nCarColor=1\n" : ""));
        ASSERT_TRUE(data.Write("CarNumbers/" + c.file, "bad"));
        // A GIF that would load is there to show that this kind is not tried after the failure.
        ASSERT_TRUE(data.Write("CarNumbers/7.gif", "picture"));
        QStringList messages;
        EXPECT_EQ(PictureOfNewCar(data, "7", &messages), "");
        const QStringList expected =
            c.reported ? QStringList{"Could not load " + data.Path("CarNumbers/7.jpg")} : QStringList{};
        EXPECT_EQ(messages, expected);
    }
}

TEST(CarPictures, HostileNumbersFindNoPictureOutsideTheFolder)
{
    ScopedDataFolder data;
    FakePictureLoader loader;
    // The three files sit where simply joining folder, number and ".png" would lead: "../7" to the
    // first, "x/7" to the second, and "." to "..png".
    ASSERT_TRUE(data.Write("7.png", "picture"));
    ASSERT_TRUE(data.Write("CarNumbers/x/7.png", "picture"));
    ASSERT_TRUE(data.Write("CarNumbers/..png", "picture"));
    for (const QString& number : {QString("../7"), QString("x/7"), QString("x\\7"), QString(".."), QString("."),
                                  QString("7\n"), QString("\t7"), QString(data.Path("7"))}) {
        SCOPED_TRACE(qPrintable(number));
        EXPECT_EQ(PictureOfNewCar(data, number), "");
        EXPECT_TRUE(CarNumberPicturePath(number, ".png").isEmpty());
    }
    // Such numbers must be turned down before the loader is asked, not by a failing load.
    EXPECT_TRUE(loader.Requested().isEmpty());
    EXPECT_EQ(CarNumberPicturePath("7", ".png"), data.Path("CarNumbers/7.png"));
}

TEST(CarPictures, WithoutALoaderNoPictureLoads)
{
    ScopedDataFolder data;
    // SetPictureLoader returns the loader it replaces, which is kept so that the last line can put
    // it back.
    const PictureLoader previous = SetPictureLoader({});
    ASSERT_TRUE(data.Write("CarNumbers/7.png", "picture"));
    RaceModel model;
    const int i = FindCompetitor(model, "7", true);
    ASSERT_EQ(model.CompetitorList.size(), 1);
    EXPECT_FALSE(model.CompetitorList.at(i).NumberPicture);
    SetPictureLoader(previous);
}

TEST(CarPictures, ForcedReadKeepsThePictureWhenNoFileIsFound)
{
    ScopedDataFolder data;
    FakePictureLoader loader;
    ASSERT_TRUE(data.Write("CarNumbers/7.png", "picture"));
    RaceModel model;
    const int i = FindCompetitor(model, "7", true);
    ASSERT_NE(PictureOf(model, i), nullptr);
    ASSERT_TRUE(QFile::remove(data.Path("CarNumbers/7.png")));
    // The final true forces the settings of the known car to be read again. No file is found now,
    // and the old picture stays.
    FindCompetitor(model, "7", -1, false, -1, true);
    EXPECT_NE(PictureOf(model, i), nullptr);
    // Unlike a missing file, a file that is there but fails to load clears the picture.
    ASSERT_TRUE(data.Write("CarNumbers/7.png", "bad"));
    FindCompetitor(model, "7", -1, false, -1, true);
    EXPECT_EQ(PictureOf(model, i), nullptr);
}
