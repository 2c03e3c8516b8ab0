#include "shared/compression.h"

#include <QBuffer>
#include <QByteArray>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int64_t CompressionChunk = 256 * 1024;
constexpr int64_t MaxStep = int64_t(1) << 30; // zlib counts a call's room in 32 bits

} // namespace

struct DeflateDevice::State
{
    QIODevice& destination;
    z_stream z{};
    std::vector<char> pending; // written, not yet given to deflate
    std::vector<char> out;
    bool finished = false;
    std::string failure;
};

DeflateDevice::DeflateDevice(QIODevice& destination, int level)
    : state_(std::make_unique<State>(State{destination, {}, {}, {}, false, {}}))
{
    if (deflateInit(&state_->z, std::clamp(level, 0, 9)) != Z_OK)
        throw ECompressionError("Cannot start compressing");
    state_->pending.reserve(CompressionChunk);
    state_->out.resize(CompressionChunk);
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

DeflateDevice::~DeflateDevice()
{
    deflateEnd(&state_->z);
}

void DeflateDevice::Deflate(const char* data, qint64 length, int mode)
{
    z_stream& z = state_->z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = static_cast<uInt>(length);
    do {
        z.next_out = reinterpret_cast<Bytef*>(state_->out.data());
        z.avail_out = static_cast<uInt>(CompressionChunk);
        if (deflate(&z, mode) == Z_STREAM_ERROR)
            throw ECompressionError("Compression failed");
        const qint64 produced = CompressionChunk - z.avail_out;
        if (state_->destination.write(state_->out.data(), produced) != produced)
            throw ECompressionError("Stream write error");
    } while (z.avail_out == 0);
}

qint64 DeflateDevice::writeData(const char* data, qint64 length)
{
    if (state_->finished || !state_->failure.empty())
        return -1;
    std::vector<char>& pending = state_->pending;
    try {
        for (qint64 done = 0; done < length;) {
            const qint64 room = CompressionChunk - qint64(pending.size());
            if (pending.empty() && length - done >= CompressionChunk) {
                // A large write goes to deflate as it is, a chunk at a time.
                Deflate(data + done, CompressionChunk, Z_NO_FLUSH);
                done += CompressionChunk;
                continue;
            }
            const qint64 take = std::min(room, length - done);
            pending.insert(pending.end(), data + done, data + done + take);
            done += take;
            if (qint64(pending.size()) == CompressionChunk) {
                Deflate(pending.data(), qint64(pending.size()), Z_NO_FLUSH);
                pending.clear();
            }
        }
    } catch (const std::exception& error) {
        state_->failure = error.what();
        setErrorString(QString::fromStdString(state_->failure));
        return -1;
    }
    return length;
}

void DeflateDevice::Finish()
{
    if (!state_->failure.empty())
        throw ECompressionError(state_->failure);
    if (state_->finished)
        return;
    state_->finished = true;
    Deflate(state_->pending.data(), qint64(state_->pending.size()), Z_FINISH);
    state_->pending.clear();
}

void CompressStream(QIODevice& source, QIODevice& destination, int level)
{
    if (!source.seek(0))
        throw ECompressionError("Stream read error");
    DeflateDevice deflater(destination, level);
    std::vector<char> in(CompressionChunk);
    for (;;) {
        const qint64 got = source.read(in.data(), CompressionChunk);
        if (got < 0)
            throw ECompressionError("Stream read error");
        if (got == 0)
            break;
        if (deflater.write(in.data(), got) != got)
            break; // Finish() raises the failure
    }
    deflater.Finish();
}

namespace {

// The inflated data is held in blocks that grow from 256 KiB to 64 MiB rather than in one buffer
// that is grown and copied: growing never holds the data twice. Blocks of 64 MiB lie above the
// largest size the C library serves from its heap, so each goes back to the system when freed.
constexpr int64_t FirstBlock = CompressionChunk;
constexpr int64_t LargestBlock = int64_t(64) << 20;

class InflatedBlocks
{
public:
    // Room for at least one more byte after `produced` bytes.
    char* Room(int64_t& room)
    {
        if (blocks_.empty() || filled_ == blocks_.back().size()) {
            const int64_t size =
                blocks_.empty() ? FirstBlock : std::min<int64_t>(blocks_.back().size() * 2, LargestBlock);
            blocks_.emplace_back();
            blocks_.back().resize(size);
            filled_ = 0;
        }
        room = std::min<int64_t>(blocks_.back().size() - filled_, MaxStep);
        return blocks_.back().data() + filled_;
    }
    void Took(int64_t bytes) { filled_ += bytes; }

    // The first bytes (all of the first block's data at most).
    std::string_view Head(int64_t bytes) const
    {
        if (blocks_.empty())
            return {};
        const int64_t held = blocks_.size() == 1 ? filled_ : blocks_.front().size();
        return std::string_view(blocks_.front().constData(), size_t(std::min(bytes, held)));
    }

    // Hands the blocks over in order, each freed once `take` has it.
    template <class Take> void Drain(Take&& take)
    {
        for (size_t i = 0; i < blocks_.size(); ++i) {
            const int64_t bytes = i + 1 == blocks_.size() ? filled_ : blocks_[i].size();
            take(blocks_[i].constData(), bytes);
            blocks_[i] = QByteArray();
        }
        blocks_.clear();
    }

private:
    std::vector<QByteArray> blocks_;
    int64_t filled_ = 0;
};

// Inflates `remaining` bytes of the source as one zlib stream into `out`, never past cap + 1
// bytes (the extra byte tells a stream that is too large). The head check runs as soon as its
// bytes exist, or at the end of a shorter stream. Returns the number of bytes produced.
int64_t Inflate(QIODevice& source, int64_t& remaining, InflatedBlocks& out, const InflateLimits& limits)
{
    const int64_t cap = std::clamp<int64_t>(limits.maxInflatedSize, 0, MaxInflatedSize);
    const int64_t headBytes = std::clamp<int64_t>(limits.headBytes, 0, FirstBlock);
    bool headChecked = !limits.checkHead;
    auto checkHead = [&](int64_t produced) {
        if (!headChecked && produced >= headBytes) {
            headChecked = true;
            limits.checkHead(out.Head(headBytes));
        }
    };
    auto tooLarge = [&] {
        return EInflatedTooLarge("Decompressed data is larger than " + std::to_string(cap) + " bytes");
    };

    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw EDecompressionError("Cannot start decompressing");
    std::vector<char> in(CompressionChunk);
    int64_t produced = 0;
    try {
        for (;;) {
            if (z.avail_in == 0) {
                if (remaining == 0)
                    throw EDecompressionError("Compressed data is truncated");
                const qint64 got = source.read(in.data(), std::min(CompressionChunk, remaining));
                if (got <= 0)
                    throw EDecompressionError("Stream read error");
                remaining -= got;
                z.next_in = reinterpret_cast<Bytef*>(in.data());
                z.avail_in = static_cast<uInt>(got);
            }
            int64_t room = 0;
            char* at = out.Room(room);
            room = std::min(room, cap + 1 - produced);
            z.next_out = reinterpret_cast<Bytef*>(at);
            z.avail_out = static_cast<uInt>(room);
            const int status = inflate(&z, Z_NO_FLUSH);
            const int64_t took = room - z.avail_out;
            out.Took(took);
            produced += took;
            if (produced > cap)
                throw tooLarge();
            if (status != Z_OK && status != Z_BUF_ERROR && status != Z_STREAM_END)
                throw EDecompressionError(z.msg ? z.msg : "Invalid compressed data");
            checkHead(status == Z_STREAM_END ? std::max(produced, headBytes) : produced);
            if (status == Z_STREAM_END)
                break;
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
    InflateLimits limits;
    limits.maxInflatedSize = maxInflatedSize;
    DecompressStream(source, destination, limits);
}

void DecompressStream(QIODevice& source, QIODevice& destination, const InflateLimits& limits)
{
    int64_t remaining = source.size() - source.pos();
    if (remaining <= 0) {
        destination.seek(0);
        return;
    }

    InflatedBlocks blocks;
    const int64_t produced = Inflate(source, remaining, blocks, limits);

    // A memory stream positioned at its end (the usual case) takes the data in place, grown once to
    // its final size; the blocks are copied in and freed one by one.
    auto* memory = qobject_cast<QBuffer*>(&destination);
    if (memory && memory->pos() == memory->size()) {
        QByteArray& out = memory->buffer();
        qsizetype at = out.size();
        out.reserve(at + produced); // exactly: resize alone would round the room up
        out.resize(at + produced);
        blocks.Drain([&](const char* data, int64_t bytes) {
            std::memcpy(out.data() + at, data, size_t(bytes));
            at += bytes;
        });
    } else {
        bool written = true;
        blocks.Drain(
            [&](const char* data, int64_t bytes) { written = written && destination.write(data, bytes) == bytes; });
        if (!written)
            throw EDecompressionError("Stream write error");
    }
    // Bytes after the end of the zlib stream are not part of it: skip them.
    if (remaining > 0 && !source.isSequential())
        source.seek(source.pos() + remaining);
    destination.seek(0);
}
