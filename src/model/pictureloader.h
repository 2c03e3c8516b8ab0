#pragma once

// Picture files for the core. The core chooses which file to show; the window code decodes it.
// InstallUiServices() installs a loader that decodes with the window library; without one no
// picture loads. Tests install loaders of their own.

#include "model/layout.h"

#include <QString>

#include <functional>

// The kind of picture a file is read as.
enum class PictureKind { Bitmap, Png, Jpeg };

// The object behind a picture handle (ObjectHandle) that a loader returns. Loaders derive their
// decoded picture from it and hand it out as a std::shared_ptr<PictureObject>, so window code can
// get its own type back with PictureObjectOf() and a dynamic_cast.
struct PictureObject
{
    virtual ~PictureObject() = default;
};

// Decodes the file as the given kind; an empty handle when it cannot. Cars are created on the
// decoding worker too, so a loader must not need the main thread.
using PictureLoader = std::function<ObjectHandle(const QString& path, PictureKind kind)>;

// Installs the loader (an empty one removes it) and returns the one it replaces. Installed once
// at start-up, before other threads run.
PictureLoader SetPictureLoader(PictureLoader loader);

// The file decoded by the installed loader; an empty handle without a loader or when the file
// cannot be decoded. A loader that throws counts as a failure.
ObjectHandle LoadPicture(const QString& path, PictureKind kind);

// Wraps a decoded picture in a handle.
ObjectHandle MakePictureHandle(std::shared_ptr<PictureObject> picture);

// The picture object behind a handle made by MakePictureHandle; null for an empty handle.
const PictureObject* PictureObjectOf(const ObjectHandle& handle);
