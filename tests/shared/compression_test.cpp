/*
 * Exercises zlib-format compression between Qt devices: round trips, stream positions, damaged
 * input, the size cap and the write-through DeflateDevice. Compressed and Decompressed wrap the
 * two stream functions in memory buffers and also check the positions left behind: the source read
 * to its end and the destination at its end after compressing, the destination at 0 after
 * decompressing. Varied supplies the larger inputs. A DeflateDevice takes any number of writes,
 * but its output is a complete stream only after Finish.
 */
#include <gtest/gtest.h>

#include "shared/compression.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <zlib.h>

namespace {

QByteArray Compressed(const QByteArray& data, int level = 9)
{
    QBuffer source;
    source.setData(data);
    source.open(QIODevice::ReadOnly);
    QBuffer destination;
    destination.open(QIODevice::ReadWrite);
    CompressStream(source, destination, level);
    EXPECT_TRUE(source.atEnd());
    EXPECT_EQ(destination.pos(), destination.size());
    return destination.data();
}

// An EDecompressionError passes through to the caller, so a call can stand directly inside
// EXPECT_THROW.
QByteArray Decompressed(const QByteArray& data, int64_t cap = MaxInflatedSize)
{
    QBuffer source;
    source.setData(data);
    source.open(QIODevice::ReadOnly);
    QBuffer destination;
    destination.open(QIODevice::ReadWrite);
    DecompressStream(source, destination, cap);
    EXPECT_EQ(destination.pos(), 0);
    return destination.data();
}

// A generator with a fixed seed gives the same bytes on every run. The low bits of such a
// generator repeat quickly, so the letter is taken from bit 16 upwards; 23 letters, 'a' to 'w',
// keep the data compressible without making it a plain repetition.
QByteArray Varied(int size)
{
    QByteArray data(size, '\0');
    uint32_t x = 12345;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        data[i] = static_cast<char>((x >> 16) % 23 + 'a');
    }
    return data;
}

} // namespace

TEST(StreamCompression, EmptyStreamIsAValidZlibStreamOfNothing)
{
    const QByteArray packed = Compressed(QByteArray());
    ASSERT_GE(packed.size(), 6); // header, an empty final block, Adler-32
    QByteArray inflated(16, 'x');
    // Goes in as the room in the buffer and comes back as the number of bytes inflated, so 16 has
    // to become 0.
    uLongf size = inflated.size();
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &size,
                         reinterpret_cast<const Bytef*>(packed.constData()), packed.size()),
              Z_OK);
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(Decompressed(packed).isEmpty());
}

TEST(StreamCompression, RoundTripGivesTheSameBytesAndAnnouncesBestCompression)
{
    const QByteArray data = Varied(1500 * 1000);
    const QByteArray packed = Compressed(data);
    ASSERT_GE(packed.size(), 2);
    const auto cmf = static_cast<uint8_t>(packed[0]);
    const auto flg = static_cast<uint8_t>(packed[1]);
    EXPECT_EQ(cmf, 0x78);   // deflate, 32 KiB window
    EXPECT_EQ(flg >> 6, 3); // level: best compression
    // A zlib header is valid only if its two bytes, read as one big-endian number, divide by 31:
    // 0x78DA is 30938, or 31 * 998.
    EXPECT_EQ((cmf * 256 + flg) % 31, 0);
    EXPECT_LT(packed.size(), data.size());
    EXPECT_EQ(Decompressed(packed), data);
}

TEST(StreamCompression, CompressReadsTheSourceFromItsStartAndAppendsAtTheDestination)
{
    QBuffer source;
    source.setData("abcabcabc");
    source.open(QIODevice::ReadOnly);
    // Compression has to ignore this position: all nine bytes come back below, not just the "cabc"
    // that follows it.
    source.seek(5);
    QBuffer destination;
    destination.open(QIODevice::ReadWrite);
    destination.write("head");
    CompressStream(source, destination);
    EXPECT_TRUE(destination.data().startsWith("head"));
    EXPECT_EQ(Decompressed(destination.data().mid(4)), QByteArray("abcabcabc"));
}

TEST(StreamCompression, DecompressReadsFromThePositionAndRewindsTheDestination)
{
    QBuffer source;
    // Unlike compression, decompression starts at the current position. The four junk bytes are no
    // zlib header, so reading from the start would fail.
    source.setData("junk" + Compressed("payload"));
    source.open(QIODevice::ReadOnly);
    source.seek(4);
    QBuffer destination;
    destination.open(QIODevice::ReadWrite);
    destination.write("12");
    DecompressStream(source, destination);
    EXPECT_TRUE(source.atEnd());
    EXPECT_EQ(destination.pos(), 0);
    EXPECT_EQ(destination.data(), QByteArray("12payload"));

    // Nothing left in the source: nothing is written, and the destination is still rewound.
    DecompressStream(source, destination);
    EXPECT_EQ(destination.pos(), 0);
    // Two bytes of "12" and seven of "payload", unchanged by the second call.
    EXPECT_EQ(destination.size(), 9);
}

TEST(StreamCompression, FileStreamsWorkBothWays)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray data = Varied(300 * 1000);
    QBuffer source;
    source.setData(data);
    source.open(QIODevice::ReadOnly);
    QFile file(dir.filePath("session.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    CompressStream(source, file);
    // Closing flushes what QFile still buffers; reopening then starts at position 0, where
    // DecompressStream begins to read.
    file.close();

    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QBuffer destination;
    destination.open(QIODevice::ReadWrite);
    DecompressStream(file, destination);
    EXPECT_EQ(destination.data(), data);
}

TEST(StreamCompression, DamagedStreamsFailAndLeaveTheDestinationAlone)
{
    const QByteArray good = Compressed(Varied(100 * 1000));
    QByteArray flipped = good;
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x55);
    QByteArray badChecksum = good;
    // The last byte belongs to the Adler-32 checksum, so the deflate data before it is intact and
    // only the comparison at the very end can fail.
    badChecksum[good.size() - 1] = static_cast<char>(badChecksum[good.size() - 1] ^ 1);
    // In order: no zlib header, a stream cut in the middle, a header alone, a changed byte in the
    // data, and a wrong checksum.
    const QByteArray cases[] = {QByteArray("not compressed at all"), good.left(good.size() / 2), good.left(2), flipped,
                                badChecksum};
    for (const QByteArray& damaged : cases) {
        QBuffer source;
        source.setData(damaged);
        source.open(QIODevice::ReadOnly);
        QBuffer destination;
        destination.open(QIODevice::ReadWrite);
        destination.write("kept");
        EXPECT_THROW(DecompressStream(source, destination), EDecompressionError);
        // With the wrong checksum all the data inflates before the error shows, yet none of it may
        // remain in the destination, and the position must still be behind "kept".
        EXPECT_EQ(destination.data(), QByteArray("kept"));
        EXPECT_EQ(destination.pos(), 4);
    }
}

TEST(StreamCompression, InflatingPastTheCapFailsAtTheCap)
{
    // Deflate shrinks a run of zeros about a thousandfold, so these 16 MiB pack into roughly 16
    // KB.
    const QByteArray bomb = Compressed(QByteArray(16 * 1024 * 1024, '\0'));
    ASSERT_LT(bomb.size(), 64 * 1024);
    QBuffer source;
    source.setData(bomb);
    source.open(QIODevice::ReadOnly);
    QBuffer destination;
    destination.open(QIODevice::ReadWrite);
    try {
        DecompressStream(source, destination, 1024 * 1024);
        FAIL() << "the stream inflated past its cap";
    } catch (const EDecompressionError& e) {
        // The number in the message is the cap passed in, 1024 * 1024.
        EXPECT_STREQ(e.what(), "Decompressed data is larger than 1048576 bytes");
    }
    // Not even the part that fitted under the cap is left behind.
    EXPECT_EQ(destination.size(), 0);

    // A cap of exactly the inflated size is enough.
    EXPECT_EQ(Decompressed(Compressed(QByteArray(5000, 'z')), 5000), QByteArray(5000, 'z'));
    EXPECT_THROW(Decompressed(Compressed(QByteArray(5000, 'z')), 4999), EDecompressionError);
}

TEST(StreamCompression, DecompressOverwritesAtAPositionInsideTheDestination)
{
    QBuffer destination;
    destination.open(QIODevice::ReadWrite);
    destination.write("abcdef");
    destination.seek(2);
    QBuffer source;
    source.setData(Compressed("XY"));
    source.open(QIODevice::ReadOnly);
    DecompressStream(source, destination);
    // "XY" replaces "cd" only: the bytes behind it are neither cut off nor moved.
    EXPECT_EQ(destination.data(), QByteArray("abXYef"));
    EXPECT_EQ(destination.pos(), 0);

    // The successful call rewound to 0, so the position is set again to show that a failing call
    // leaves it at 2.
    destination.seek(2);
    QBuffer damaged;
    // Five bytes end before the checksum is complete.
    damaged.setData(Compressed("XY").left(5));
    damaged.open(QIODevice::ReadOnly);
    EXPECT_THROW(DecompressStream(damaged, destination), EDecompressionError);
    EXPECT_EQ(destination.data(), QByteArray("abXYef"));
    EXPECT_EQ(destination.pos(), 2);
}

TEST(StreamCompression, AnyLevelReadsBack)
{
    const QByteArray data = Varied(50 * 1000);
    // Level 0 stores the bytes without compressing them, and such a stream must read back like the
    // others.
    for (int level : {0, 1, 6})
        EXPECT_EQ(Decompressed(Compressed(data, level)), data) << level;
}

TEST(StreamCompression, WritesOfAnySizeThroughADeflateDeviceReadBackWhole)
{
    // Small writes gather, large ones pass through in chunks; the stream ends at Finish.
    const QByteArray data = Varied(1200 * 1000);
    QBuffer destination;
    destination.open(QIODevice::ReadWrite);
    DeflateDevice deflater(destination);
    qsizetype at = 0;
    for (const qsizetype size :
         {qsizetype(1), qsizetype(7), qsizetype(4000), qsizetype(300000), qsizetype(3), qsizetype(600000)}) {
        ASSERT_EQ(deflater.write(data.constData() + at, size), size);
        at += size;
    }
    // The six writes above take 904011 bytes; the remaining 295989 go in here, so the stream holds
    // all of data.
    ASSERT_EQ(deflater.write(data.constData() + at, data.size() - at), data.size() - at);
    deflater.Finish();
    EXPECT_EQ(Decompressed(destination.data()), data);
}

TEST(StreamCompression, AFailingDestinationFailsTheDeflateDevice)
{
    QBuffer destination; // never opened: every write fails
    DeflateDevice deflater(destination);
    const QByteArray data = Varied(600 * 1000);
    // Large enough that output has to reach the destination during this call, so the failure shows
    // here and not first in Finish.
    EXPECT_EQ(deflater.write(data), -1);
    // A write this small could simply be gathered, but after one failure the device keeps
    // refusing.
    EXPECT_EQ(deflater.write("more"), -1);
    // Finish throws where write returns -1, so a caller that overlooked the return values still
    // learns that the stream is incomplete.
    EXPECT_THROW(deflater.Finish(), ECompressionError);
}
