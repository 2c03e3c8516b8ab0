#pragma once

// The window side of the core's picture files: the picture loader that InstallUiServices()
// installs, and access to the decoded image of a picture handle (a car's NumberPicture).

#include "model/layout.h"
#include "model/pictureloader.h"

#include <QImage>
#include <QString>

// A decoded picture of the loader below.
struct ImagePicture : PictureObject
{
    QImage image;
};

// Decodes a bitmap or PNG file with the image library (only that format is accepted) and a JPEG
// file with libjpeg (jpegdecoder.h). An empty handle when the file cannot be decoded.
ObjectHandle LoadImagePicture(const QString& path, PictureKind kind);

// The image behind a picture handle; null for an empty handle or a picture of another loader.
const QImage* PictureImage(const ObjectHandle& picture);
