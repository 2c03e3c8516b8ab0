/*
 * Chooses the picture file of a car and hands it to LoadPicture. A path comes either from the car
 * number, which must be a plain file name in the pictures folder, or from the "bitmap" key, which
 * may be a relative path but must end up inside DataFolder. Both path functions answer with an
 * empty text when they refuse, and the car then keeps the picture it has.
 */
#include "model/carpictures.h"

#include "model/pictureloader.h"
#include "shared/apppaths.h"
#include "shared/urltext.h"

#include <QDir>
#include <QFileInfo>

#include <optional>
#include <span>
#include <utility>

namespace {

struct PictureFile
{
    const char* extension;
    PictureKind kind;
};

constexpr PictureFile kBmp{".bmp", PictureKind::Bitmap};
constexpr PictureFile kPng{".png", PictureKind::Png};
constexpr PictureFile kJpg{".jpg", PictureKind::Jpeg};

bool IsExistingFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// Tries the number's files in the given order and loads the first that exists. Returns that file
// (its path and kind), or nothing when none exists.
std::optional<std::pair<QString, PictureKind>> LoadFirstExisting(TCompetitorInfo& car,
                                                                 std::span<const PictureFile> order)
{
    for (const PictureFile& file : order) {
        const QString path = CarNumberPicturePath(car.Number, QLatin1String(file.extension));
        if (!IsExistingFile(path))
            continue;
        // The first existing file settles the matter: if it fails to decode, the remaining
        // extensions are not tried and the car ends up without a picture.
        car.NumberPicture = LoadPicture(path, file.kind);
        return std::make_pair(path, file.kind);
    }
    return std::nullopt;
}

} // namespace

QString CarNumbersFolder()
{
    return DataFolder + QStringLiteral("CarNumbers/");
}

QString CarNumberPicturePath(const QString& number, const QString& extension)
{
    const std::optional<QString> name = SafeDownloadName(number + extension);
    // The number is also checked by itself, because the extension can hide a bad one: an empty
    // number would become ".png" and "." would become "..png".
    if (!name || !SafeDownloadName(number))
        return {};
    return CarNumbersFolder() + *name;
}

QString BitmapKeyPicturePath(const QString& bitmapKey)
{
    if (bitmapKey.isEmpty() || DataFolder.isEmpty())
        return {};
    const QString path = QDir(CarNumbersFolder()).absoluteFilePath(bitmapKey);
    // The canonical path has "..", and symbolic links resolved, so the folder test below compares
    // real locations. A key "../Logos/7.bmp" still lies in DataFolder and passes, "../../7.bmp"
    // does not.
    const QString file = QFileInfo(path).canonicalFilePath(); // empty when missing
    const QString folder = QDir(DataFolder).canonicalPath();
    // The added slash keeps a sibling folder out: without it "Data2/7.bmp" would count as lying in
    // "Data".
    if (file.isEmpty() || folder.isEmpty() || !file.startsWith(folder + QLatin1Char('/')))
        return {};
    return IsExistingFile(file) ? file : QString();
}

void ReadCarNumberPicture(RaceModel& model, TCompetitorInfo& car, bool hasColourSection, const QString& bitmapKey)
{
    if (hasColourSection && !bitmapKey.isEmpty()) {
        const QString path = BitmapKeyPicturePath(bitmapKey);
        if (!path.isEmpty())
            car.NumberPicture = LoadPicture(path, PictureKind::Bitmap);
        // A key that is set is final: even when its file is refused or missing, the files named
        // after the number are not tried.
        return;
    }
    static constexpr PictureFile kWithSection[] = {kBmp, kPng, kJpg};
    static constexpr PictureFile kWithoutSection[] = {kPng, kJpg, kBmp};
    const auto found = LoadFirstExisting(car, hasColourSection ? std::span<const PictureFile>(kWithSection)
                                                               : std::span<const PictureFile>(kWithoutSection));
    // Once a file was found, an empty picture means that this very load failed, since
    // LoadFirstExisting has just replaced the old one.
    if (found && !car.NumberPicture && hasColourSection && found->second == PictureKind::Jpeg)
        ShowUserMessage(model, QStringLiteral("Could not load ") + found->first);
}
