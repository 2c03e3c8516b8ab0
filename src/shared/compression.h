#pragma once

// Whole-stream zlib compression of session files and relayed sessions: one zlib stream (two-byte
// header, deflate data, Adler-32) at the best compression level, with nothing before or after it.

#include <QIODevice>

#include <cstdint>
#include <stdexcept>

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

// Largest inflated size DecompressStream accepts, and the default of its cap: 2 GiB.
inline constexpr int64_t MaxInflatedSize = int64_t(1) << 31;

// Compresses the whole source, read from its start, and writes the zlib stream at the
// destination's position. The source ends at its end, the destination after the written bytes.
// Session files use the best level (9); any level gives a stream that DecompressStream reads.
void CompressStream(QIODevice& source, QIODevice& destination, int level = 9);

// Inflates the source from its position to its end as one zlib stream and writes the result at
// the destination's position; then the destination is rewound to 0, also when the source had
// nothing left. A damaged or truncated stream, or one that inflates to more than maxInflatedSize
// bytes (clamped to MaxInflatedSize), raises EDecompressionError and leaves the destination as it
// was; the inflated data is never allowed to grow past the cap.
void DecompressStream(QIODevice& source, QIODevice& destination, int64_t maxInflatedSize = MaxInflatedSize);
