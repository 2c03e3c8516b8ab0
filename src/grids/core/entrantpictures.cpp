#include "grids/core/entrantpictures.h"

#include "model/pictureloader.h"
#include "shared/apppaths.h"
#include "shared/filenames.h"
#include "shared/urltext.h"

#include <QFileInfo>
#include <QHash>

namespace {

// Every file decoded or tried so far: its picture, or an empty handle when it could not be decoded.
QHash<QString, ObjectHandle>& KeptEntrantPictures()
{
    static QHash<QString, ObjectHandle> pictures;
    return pictures;
}

} // namespace

QString EntrantPicturesFolder()
{
    return DataFolder + QStringLiteral("images/");
}

QString EntrantPicturePath(const QString& text)
{
    // SafeFileName trims the text and turns "/", "\" and the other reserved characters into "_";
    // SafeDownloadName then turns away what is still no plain name of a file inside the folder.
    const QString name = SafeFileName(text);
    const QString file = name + QStringLiteral(".png");
    if (DataFolder.isEmpty() || !SafeDownloadName(name) || !SafeDownloadName(file))
        return {};
    return EntrantPicturesFolder() + file;
}

ObjectHandle EntrantPicture(const QString& path)
{
    if (path.isEmpty())
        return {};
    QHash<QString, ObjectHandle>& pictures = KeptEntrantPictures();
    const auto kept = pictures.constFind(path);
    if (kept != pictures.constEnd())
        return kept.value();
    if (!QFileInfo(path).isFile())
        return {};
    const ObjectHandle picture = LoadPicture(path, PictureKind::Png);
    pictures.insert(path, picture);
    return picture;
}

ObjectHandle KeptEntrantPicture(const QString& path)
{
    return KeptEntrantPictures().value(path);
}
