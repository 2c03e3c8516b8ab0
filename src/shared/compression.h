#pragma once

// Whole-stream zlib compression of session files and relayed sessions: one zlib stream (two-byte
// header, deflate data, Adler-32) at the best compression level, with nothing before or after it.

#include <QIODevice>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>

class ECompressionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class EDecompressionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The stream inflates to more than the limit DecompressStream was given.
class EInflatedTooLarge : public EDecompressionError
{
public:
    using EDecompressionError::EDecompressionError;
};

// Largest inflated size DecompressStream accepts, and the default of its cap: 2 GiB.
inline constexpr int64_t MaxInflatedSize = int64_t(1) << 31;

// Compresses the whole source, read from its start, and writes the zlib stream at the
// destination's position. The source ends at its end, the destination after the written bytes.
// Session files use the best level (9); any level gives a stream that DecompressStream reads.
void CompressStream(QIODevice& source, QIODevice& destination, int level = 9);

// A write-only device that compresses what is written to it into one zlib stream on the
// destination as it comes, so that a stream written through it is never held whole: the writer's
// bytes wait in a buffer of CompressionChunk bytes at most. Finish() writes the stream's end (and
// must be called once the writing is done); a failure of the destination makes the next write
// fail (-1, errorString) and Finish() raise ECompressionError.
class DeflateDevice : public QIODevice
{
public:
    DeflateDevice(QIODevice& destination, int level = 9);
    ~DeflateDevice() override;
    DeflateDevice(const DeflateDevice&) = delete;
    DeflateDevice& operator=(const DeflateDevice&) = delete;

    void Finish();
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override;

private:
    void Deflate(const char* data, qint64 length, int mode);

    struct State;
    std::unique_ptr<State> state_;
};

// What DecompressStream takes of a stream.
struct InflateLimits
{
    // The largest inflated size accepted (clamped to MaxInflatedSize).
    int64_t maxInflatedSize = MaxInflatedSize;
    // Called once with the first headBytes inflated bytes (at most 256 KiB) as soon as they exist,
    // or with all of them when the stream is shorter; throwing from it stops the inflation there.
    int64_t headBytes = 0;
    std::function<void(std::string_view head)> checkHead;
};

// Inflates the source from its position to its end as one zlib stream and writes the result at
// the destination's position; then the destination is rewound to 0, also when the source had
// nothing left. A damaged or truncated stream, or one that inflates to more than the limit, raises
// EDecompressionError and leaves the destination as it was; the inflated data is never allowed to
// grow past the limit, and is held once while it grows (in blocks, not in a buffer that is copied
// as it grows).
void DecompressStream(QIODevice& source, QIODevice& destination, const InflateLimits& limits);
void DecompressStream(QIODevice& source, QIODevice& destination, int64_t maxInflatedSize = MaxInflatedSize);
