#include "shared/compression.h"

#include <QBuffer>
#include <QByteArray>

#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int64_t Chunk = 256 * 1024;
constexpr int64_t MaxStep = int64_t(1) << 30; // zlib counts a call's room in 32 bits

} // namespace

void CompressStream(QIODevice& source, QIODevice& destination, int level)
{
    if (!source.seek(0))
        throw ECompressionError("Stream read error");
    z_stream z{};
    if (deflateInit(&z, std::clamp(level, 0, 9)) != Z_OK)
        throw ECompressionError("Cannot start compressing");
    std::vector<char> in(Chunk);
    std::vector<char> out(Chunk);
    try {
        for (;;) {
            const qint64 got = source.read(in.data(), Chunk);
            if (got < 0)
                throw ECompressionError("Stream read error");
            z.next_in = reinterpret_cast<Bytef*>(in.data());
            z.avail_in = static_cast<uInt>(got);
            const int mode = got == 0 ? Z_FINISH : Z_NO_FLUSH;
            do {
                z.next_out = reinterpret_cast<Bytef*>(out.data());
                z.avail_out = static_cast<uInt>(Chunk);
                if (deflate(&z, mode) == Z_STREAM_ERROR)
                    throw ECompressionError("Compression failed");
                const qint64 produced = Chunk - z.avail_out;
                if (destination.write(out.data(), produced) != produced)
                    throw ECompressionError("Stream write error");
            } while (z.avail_out == 0);
            if (mode == Z_FINISH)
                break;
        }
    } catch (...) {
        deflateEnd(&z);
        throw;
    }
    deflateEnd(&z);
}

namespace {

// Inflates `remaining` bytes of the source as one zlib stream into `out` from offset `base`,
// growing it as needed but never past base + cap + 1 bytes (the extra byte tells a stream that is
// too large). Returns the number of bytes produced; `out` may hold spare bytes after them.
int64_t Inflate(QIODevice& source, int64_t& remaining, QByteArray& out, int64_t base, int64_t cap)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw EDecompressionError("Cannot start decompressing");
    std::vector<char> in(Chunk);
    const int64_t limit = base + cap + 1;
    if (out.size() <= base)
        out.resize(std::min(limit, base + std::max(Chunk, std::min(remaining, MaxStep) * 2)));
    int64_t produced = 0;
    try {
        for (;;) {
            if (z.avail_in == 0) {
                if (remaining == 0)
                    throw EDecompressionError("Compressed data is truncated");
                const qint64 got = source.read(in.data(), std::min(Chunk, remaining));
                if (got <= 0)
                    throw EDecompressionError("Stream read error");
                remaining -= got;
                z.next_in = reinterpret_cast<Bytef*>(in.data());
                z.avail_in = static_cast<uInt>(got);
            }
            if (base + produced == out.size()) {
                if (produced > cap)
                    throw EDecompressionError("Decompressed data is larger than " + std::to_string(cap) + " bytes");
                out.resize(
                    std::min<int64_t>(limit, out.size() + std::max(Chunk, std::min<int64_t>(out.size(), MaxStep))));
            }
            const int64_t room = std::min<int64_t>(out.size() - base - produced, MaxStep);
            z.next_out = reinterpret_cast<Bytef*>(out.data() + base + produced);
            z.avail_out = static_cast<uInt>(room);
            const int status = inflate(&z, Z_NO_FLUSH);
            produced += room - z.avail_out;
            if (produced > cap)
                throw EDecompressionError("Decompressed data is larger than " + std::to_string(cap) + " bytes");
            if (status == Z_STREAM_END)
                break;
            if (status != Z_OK && status != Z_BUF_ERROR)
                throw EDecompressionError(z.msg ? z.msg : "Invalid compressed data");
        }
    } catch (...) {
        inflateEnd(&z);
        throw;
    }
    inflateEnd(&z);
    return produced;
}

} // namespace

void DecompressStream(QIODevice& source, QIODevice& destination, int64_t maxInflatedSize)
{
    const int64_t cap = std::clamp<int64_t>(maxInflatedSize, 0, MaxInflatedSize);
    int64_t remaining = source.size() - source.pos();
    if (remaining <= 0) {
        destination.seek(0);
        return;
    }

    // A memory stream positioned at its end (the usual case) takes the data in place; otherwise
    // it inflates into a buffer of its own that is written when it is complete.
    auto* memory = qobject_cast<QBuffer*>(&destination);
    if (memory && memory->pos() == memory->size()) {
        QByteArray& out = memory->buffer();
        const int64_t base = out.size();
        try {
            const int64_t produced = Inflate(source, remaining, out, base, cap);
            out.resize(base + produced);
        } catch (...) {
            out.resize(base);
            throw;
        }
    } else {
        QByteArray result;
        const int64_t produced = Inflate(source, remaining, result, 0, cap);
        result.resize(produced);
        if (destination.write(result) != produced)
            throw EDecompressionError("Stream write error");
    }
    // Bytes after the end of the zlib stream are not part of it: skip them.
    if (remaining > 0 && !source.isSequential())
        source.seek(source.pos() + remaining);
    destination.seek(0);
}
