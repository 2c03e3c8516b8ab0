#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// JPEG pictures decoded with libjpeg. Greyscale, colour and CMYK files give an RGB image; a damaged
// or truncated file, or one larger than 64 megapixels, gives a null image and the reason in
// `error`.
QImage DecodeJpeg(const QByteArray& data, QString* error = nullptr);

// The same for a file; a file that cannot be read gives a null image.
QImage ReadJpegFile(const QString& path, QString* error = nullptr);
