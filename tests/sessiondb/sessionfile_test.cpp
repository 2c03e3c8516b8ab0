#include "model/racemodel.h"
#include "sessiondb/sessionfile.h"
#include "shared/compression.h"
#include "support/programfolders.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <zlib.h>

#include <optional>

namespace {

constexpr int64_t Segment = int64_t(16) << 20;

// A zlib stream that inflates to `head` followed by zeros, `segments` times 16 MiB in all, made
// without holding the inflated data: one compressed segment of zeros, flushed so that it stands
// on its own, is repeated.
QByteArray ZerosStream(const QByteArray& head, int segments)
{
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, 9), Z_OK);
    QByteArray zeros(Segment, '\0');
    auto deflateAll = [&](const char* data, int64_t size, int flush) {
        QByteArray out;
        QByteArray buffer(1 << 20, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        z.avail_in = static_cast<uInt>(size);
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z.avail_out = static_cast<uInt>(buffer.size());
            EXPECT_NE(deflate(&z, flush), Z_STREAM_ERROR);
            out.append(buffer.constData(), buffer.size() - z.avail_out);
        } while (z.avail_out == 0);
        return out;
    };
    QByteArray first = zeros;
    first.replace(0, head.size(), head);
    QByteArray stream = deflateAll(first.constData(), first.size(), Z_FULL_FLUSH);
    const QByteArray repeated = deflateAll(zeros.constData(), zeros.size(), Z_FULL_FLUSH);
    for (int i = 1; i < segments; ++i)
        stream += repeated;
    QByteArray end = deflateAll(nullptr, 0, Z_FINISH);
    deflateEnd(&z);

    // The Adler-32 of the whole inflated data replaces the one of what was deflated.
    const uLong zerosSum = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(zeros.constData()),
                                   static_cast<uInt>(zeros.size()));
    uLong sum = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(first.constData()),
                        static_cast<uInt>(first.size()));
    for (int i = 1; i < segments; ++i)
        sum = adler32_combine(sum, zerosSum, Segment);
    end.chop(4);
    for (int shift : {24, 16, 8, 0})
        end.append(static_cast<char>((sum >> shift) & 0xFF));
    return stream + end;
}

struct InflateOutcome
{
    std::optional<std::string> error;
    int64_t bytesRead = 0; // of the compressed stream
    int64_t inflated = 0;
    int64_t capacity = 0; // of the destination's buffer
};

InflateOutcome Inflate(const QByteArray& stream, const InflateLimits& limits)
{
    QBuffer source;
    source.setData(stream);
    source.open(QIODevice::ReadOnly);
    QBuffer destination;
    destination.open(QIODevice::ReadWrite);
    InflateOutcome outcome;
    try {
        DecompressStream(source, destination, limits);
    } catch (const EDecompressionError& e) {
        outcome.error = e.what();
    }
    outcome.bytesRead = source.pos();
    outcome.inflated = destination.size();
    outcome.capacity = destination.buffer().capacity();
    return outcome;
}

const QByteArray BlockHeader("\x02\x09\x01\x00", 4);

} // namespace

TEST(SessionFileInflation, CapFollowsTheFileSizeWithRoomForRealRatios)
{
    EXPECT_EQ(SessionFileInflationCap(0), SessionFileInflationFloor);
    EXPECT_EQ(SessionFileInflationCap(2 << 20), SessionFileInflationFloor);
    // A day-long race of 60 cars: 26 MB that inflate to 178 MB.
    EXPECT_GE(SessionFileInflationCap(26'000'000), 4 * 178'000'000LL);
    EXPECT_EQ(SessionFileInflationCap(int64_t(1) << 40), MaxInflatedSize);
}

TEST(SessionFileInflation, StreamOfZerosStopsAtItsFirstBytes)
{
    // 1 GiB of zeros from a file of about a megabyte: the first four bytes are no block header.
    const QByteArray bomb = ZerosStream(QByteArray(), 64);
    ASSERT_LT(bomb.size(), 2 << 20);
    const InflateOutcome outcome = Inflate(bomb, SessionFileInflateLimits(bomb.size()));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(*outcome.error, "track block: unsupported header 00 00 00 00");
    // Stopped within the first piece read, long before the end of the file.
    EXPECT_LE(outcome.bytesRead, 256 * 1024);
    EXPECT_LT(outcome.bytesRead, bomb.size());
    EXPECT_EQ(outcome.inflated, 0);
}

TEST(SessionFileInflation, InflatedSizeIsCappedByTheFileSize)
{
    // The same with a block header in front: the cap relative to the file's size ends it.
    const QByteArray bomb = ZerosStream(BlockHeader, 64);
    const InflateLimits limits = SessionFileInflateLimits(bomb.size());
    ASSERT_EQ(limits.maxInflatedSize, SessionFileInflationFloor);
    const InflateOutcome outcome = Inflate(bomb, limits);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(*outcome.error,
              "Decompressed data is larger than " + std::to_string(SessionFileInflationFloor) + " bytes");
    EXPECT_LT(outcome.bytesRead, bomb.size());
    EXPECT_EQ(outcome.inflated, 0);
}

TEST(SessionFileInflation, DestinationGrowsOnceToTheInflatedSize)
{
    // 48 MiB inflated in blocks: the destination holds them once, without the spare room of a
    // buffer grown by doubling.
    const QByteArray stream = ZerosStream(BlockHeader, 3);
    const InflateOutcome outcome = Inflate(stream, SessionFileInflateLimits(stream.size()));
    ASSERT_FALSE(outcome.error) << *outcome.error;
    EXPECT_EQ(outcome.inflated, 3 * Segment);
    EXPECT_LE(outcome.capacity, outcome.inflated + 64);
}

TEST(SessionFileInflation, ShortStreamStillHasItsHeadChecked)
{
    QBuffer body;
    body.setData(QByteArray("\x02\x09", 2));
    body.open(QIODevice::ReadOnly);
    QBuffer packed;
    packed.open(QIODevice::ReadWrite);
    CompressStream(body, packed, 6);
    const InflateOutcome outcome = Inflate(packed.data(), SessionFileInflateLimits(packed.size()));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(*outcome.error, "track block: unsupported header 02 09");
}

TEST(SessionFileInflation, BombFileIsRefusedAsADamagedSessionFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScopedProgramFolders folders(dir.path());
    ASSERT_TRUE(folders.IsValid());
    const QString path = dir.filePath(QStringLiteral("bomb.bin"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ZerosStream(QByteArray(), 8));
    file.close();

    RaceModel model;
    const SessionSnapshotResult result = LoadSessionFile(model, path);
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Reason, DamagedSessionFileReason());
    EXPECT_TRUE(result.Detail.endsWith(QStringLiteral("unsupported header 00 00 00 00")))
        << result.Detail.toStdString();
}
