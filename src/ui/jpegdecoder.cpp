#include "ui/jpegdecoder.h"

#include <QFile>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace {

constexpr qint64 kMaxPixels = 64LL * 1024 * 1024;

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to the
// decoder with the message kept.
struct ErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void ExitWithError(j_common_ptr info)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void IgnoreMessage(j_common_ptr /*info*/) {}

// Adobe CMYK files store the inks inverted: the colour is the ink times the key.
void CmykRowToRgb(const JSAMPLE* cmyk, uchar* rgb, JDIMENSION width)
{
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const int k = cmyk[3];
        rgb[0] = static_cast<uchar>(cmyk[0] * k / 255);
        rgb[1] = static_cast<uchar>(cmyk[1] * k / 255);
        rgb[2] = static_cast<uchar>(cmyk[2] * k / 255);
    }
}

// The decoding proper, from creating the decompressor on. No object with a destructor may live inside the region that a
// longjmp leaves, so the image and the row buffer are owned by the caller.
bool Decode(jpeg_decompress_struct& info, ErrorManager& errors, const QByteArray& data, QImage& image, QByteArray& row)
{
    if (setjmp(errors.jump) != 0)
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    if (static_cast<qint64>(info.output_width) * info.output_height > kMaxPixels) {
        std::snprintf(errors.message, sizeof errors.message, "picture too large (%ux%u)", info.output_width,
                      info.output_height);
        return false;
    }
    image = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height), QImage::Format_RGB888);
    if (image.isNull()) {
        std::snprintf(errors.message, sizeof errors.message, "out of memory");
        return false;
    }
    row.resize(static_cast<qsizetype>(info.output_width) * info.output_components);
    while (info.output_scanline < info.output_height) {
        const int y = static_cast<int>(info.output_scanline);
        JSAMPROW target = cmyk ? reinterpret_cast<JSAMPROW>(row.data()) : image.scanLine(y);
        jpeg_read_scanlines(&info, &target, 1);
        if (cmyk)
            CmykRowToRgb(reinterpret_cast<const JSAMPLE*>(row.constData()), image.scanLine(y), info.output_width);
    }
    jpeg_finish_decompress(&info);
    return true;
}

} // namespace

QImage DecodeJpeg(const QByteArray& data, QString* error)
{
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = ExitWithError;
    errors.base.output_message = IgnoreMessage;
    QImage image;
    QByteArray row;
    bool decoded = false;
    if (data.isEmpty()) {
        std::snprintf(errors.message, sizeof errors.message, "empty file");
    } else {
        decoded = Decode(info, errors, data, image, row);
        jpeg_destroy_decompress(&info); // safe on the zeroed record when creating it failed
    }
    if (!decoded) {
        if (error)
            *error = QString::fromLocal8Bit(errors.message);
        return QImage();
    }
    return image;
}

QImage ReadJpegFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return QImage();
    }
    return DecodeJpeg(file.readAll(), error);
}
