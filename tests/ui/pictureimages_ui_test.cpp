/*
 * Loads bitmap, PNG and JPEG fixtures through the picture loader and checks size and colour, then
 * feeds it wrong, damaged and missing files. The JPEG decoder is also called directly to check its
 * error texts and its handling of truncated data. The last test goes the whole way: a new car in
 * the race model finds its picture in the data folder, and a broken file gives a message instead
 * of a picture.
 */
#include <gtest/gtest.h>

#include "model/competitorregistry.h"
#include "support/scopeddatafolder.h"
#include "support/testsupport.h"
#include "ui/jpegdecoder.h"
#include "ui/pictureimages.h"

#include <QColor>
#include <QFile>

namespace {

// A file that cannot be opened gives empty bytes, not a failure, so a test that needs the content
// has to check for it.
QByteArray Fixture(const QString& name)
{
    QFile file(TestDataPath("pictures/" + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether every pixel is within a small distance of the colour (JPEG is lossy).
bool IsFilledWith(const QImage& image, QColor colour, int tolerance)
{
    // An image without pixels would pass, so the size is compared before this is called.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (qAbs(pixel.red() - colour.red()) > tolerance || qAbs(pixel.green() - colour.green()) > tolerance ||
                qAbs(pixel.blue() - colour.blue()) > tolerance)
                return false;
        }
    }
    return true;
}

} // namespace

TEST(PictureImages, DecodesEachKindOfPicture)
{
    struct Case
    {
        const char* file;
        PictureKind kind;
        QSize size;
        QColor colour;
        int tolerance;
    };
    // Bitmap and PNG are lossless and must match exactly, while JPEG may be off by up to 8 per
    // channel. The grey and CMYK files must come out as ordinary RGB colours.
    const Case cases[] = {
        {"7.bmp", PictureKind::Bitmap, {8, 6}, Qt::red, 0},
        {"7.png", PictureKind::Png, {10, 6}, Qt::green, 0},
        {"7.jpg", PictureKind::Jpeg, {12, 6}, Qt::blue, 8},
        {"grey.jpg", PictureKind::Jpeg, {12, 6}, QColor(128, 128, 128), 4},
        {"cmyk.jpg", PictureKind::Jpeg, {12, 6}, Qt::blue, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ObjectHandle picture = LoadImagePicture(TestDataPath(QStringLiteral("pictures/") + c.file), c.kind);
        const QImage* image = PictureImage(picture);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->size(), c.size);
        EXPECT_TRUE(IsFilledWith(*image, c.colour, c.tolerance));
    }
}

TEST(PictureImages, FileOfAnotherKindOrDamagedGivesNoPicture)
{
    struct Case
    {
        const char* file;
        PictureKind kind;
    };
    // The kind passed in selects the format, so a good PNG offered as a bitmap is refused and not
    // recognised by its content.
    const Case cases[] = {
        {"7.png", PictureKind::Bitmap},    {"7.jpg", PictureKind::Png},     {"7.bmp", PictureKind::Jpeg},
        {"cut.jpg", PictureKind::Jpeg},    {"huge.jpg", PictureKind::Jpeg}, {"missing.jpg", PictureKind::Jpeg},
        {"missing.png", PictureKind::Png},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ObjectHandle picture = LoadImagePicture(TestDataPath(QStringLiteral("pictures/") + c.file), c.kind);
        EXPECT_FALSE(picture);
        // An empty handle may be passed on: it gives a null image.
        EXPECT_EQ(PictureImage(picture), nullptr);
    }
}

TEST(PictureImages, JpegDecoderReportsWhyItFailed)
{
    QString error;
    EXPECT_TRUE(DecodeJpeg(QByteArray(), &error).isNull());
    EXPECT_FALSE(error.isEmpty());
    // Cleared before the next call, or the text of the last failure could satisfy the next check.
    error.clear();
    EXPECT_TRUE(DecodeJpeg(Fixture("huge.jpg"), &error).isNull());
    EXPECT_TRUE(error.contains("20000")) << qPrintable(error);
    error.clear();
    EXPECT_TRUE(DecodeJpeg(QByteArray("not a picture at all"), &error).isNull());
    EXPECT_FALSE(error.isEmpty());
    // Every cut of a good file is decoded or refused, never read past its end.
    const QByteArray good = Fixture("7.jpg");
    ASSERT_FALSE(good.isEmpty());
    // The results are ignored because either outcome is allowed; what counts is that no length,
    // starting with zero bytes, crashes the decoder.
    for (qsizetype length = 0; length < good.size(); length += 7)
        DecodeJpeg(good.left(length));
    EXPECT_FALSE(DecodeJpeg(good).isNull());
}

TEST(PictureImages, NewCarGetsItsDecodedNumberPicture)
{
    ScopedDataFolder data;
    ASSERT_TRUE(data.Write("CarNumbers/7.jpg", Fixture("7.jpg")));
    // Car 8 has a PNG and no JPEG. The fixtures differ in size, 12 × 6 against 10 × 6, so the size
    // shows which file was loaded.
    ASSERT_TRUE(data.Write("CarNumbers/8.png", Fixture("7.png")));
    ASSERT_TRUE(data.Write("CarNumbers/9.jpg", "broken"));
    ASSERT_TRUE(data.Write("CarColors.ini", "[9]\nCarColor=1\n"));
    RaceModel model;
    QStringList messages;
    // Set before the cars are created, because the pictures are loaded during that call and a
    // failure is reported at once.
    model.UserMessage = [&messages](const QString& text) { messages.append(text); };
    // With true, a car that is not yet in the list is added; the result is its index in
    // CompetitorList.
    const int seven = FindCompetitor(model, "7", true);
    const int eight = FindCompetitor(model, "8", true);
    const int nine = FindCompetitor(model, "9", true);
    const QImage* sevenImage = PictureImage(model.CompetitorList.at(seven).NumberPicture);
    ASSERT_NE(sevenImage, nullptr);
    EXPECT_EQ(sevenImage->size(), QSize(12, 6));
    const QImage* eightImage = PictureImage(model.CompetitorList.at(eight).NumberPicture);
    ASSERT_NE(eightImage, nullptr);
    EXPECT_EQ(eightImage->size(), QSize(10, 6));
    EXPECT_FALSE(model.CompetitorList.at(nine).NumberPicture);
    // The whole list is compared, so the two good pictures must not have caused a message.
    EXPECT_EQ(messages, QStringList{"Could not load " + data.Path("CarNumbers/9.jpg")});
}
