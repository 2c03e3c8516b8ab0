#pragma once

#include "model/pictureloader.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>

// A picture of the fake loader: the file it came from and the kind it was read as.
struct FakePicture : PictureObject
{
    QString path;
    PictureKind kind = PictureKind::Bitmap;
};

// Installs a loader that "decodes" every file except those whose content is "bad", and keeps the
// paths it was asked for. The previous loader comes back afterwards.
class FakePictureLoader
{
public:
    FakePictureLoader()
    {
        previous_ = SetPictureLoader([this](const QString& path, PictureKind kind) -> ObjectHandle {
            requested_.append(path);
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly) || file.readAll() == "bad")
                return {};
            auto picture = std::make_shared<FakePicture>();
            picture->path = path;
            picture->kind = kind;
            return MakePictureHandle(picture);
        });
    }
    ~FakePictureLoader() { SetPictureLoader(previous_); }
    FakePictureLoader(const FakePictureLoader&) = delete;
    FakePictureLoader& operator=(const FakePictureLoader&) = delete;

    const QStringList& Requested() const { return requested_; }

private:
    PictureLoader previous_;
    QStringList requested_;
};
