/*
 * Decodes a picture file by its kind, wraps the image in a shared ImagePicture handle, and later
 * finds the image again behind such a handle.
 */
#include "ui/pictureimages.h"

#include "ui/jpegdecoder.h"

#include <QImageReader>

#include <memory>

namespace {

QImage ReadWithImageLibrary(const QString& path, const char* format)
{
    QImageReader reader(path, format);
    // The reader goes by the format it was given and does not pick another from the file's
    // content.
    reader.setDecideFormatFromContent(false);
    return reader.read();
}

} // namespace

ObjectHandle LoadImagePicture(const QString& path, PictureKind kind)
{
    QImage image;
    switch (kind) {
    case PictureKind::Bitmap:
        image = ReadWithImageLibrary(path, "bmp");
        break;
    case PictureKind::Png:
        image = ReadWithImageLibrary(path, "png");
        break;
    case PictureKind::Jpeg:
        image = ReadJpegFile(path);
        break;
    }
    if (image.isNull())
        return {};
    auto picture = std::make_shared<ImagePicture>();
    picture->image = std::move(image);
    return MakePictureHandle(std::move(picture));
}

const QImage* PictureImage(const ObjectHandle& picture)
{
    // The cast gives null for another type of picture object. The returned pointer points into the
    // picture, so it must not outlive it.
    const auto* decoded = dynamic_cast<const ImagePicture*>(PictureObjectOf(picture));
    return decoded ? &decoded->image : nullptr;
}
