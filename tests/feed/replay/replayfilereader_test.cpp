/*
 * Checks that ReplayFileReader splits a recording into lines, keeps count of its byte position and
 * tells a read error from the end of the data. The input comes from real files, from a buffer in
 * memory and from a device that fails on purpose. Lines come out without their endings, while
 * Position counts the endings too.
 */
#include <gtest/gtest.h>

#include "feed/replay/replayfilereader.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>

#include <string>
#include <vector>

namespace {

std::vector<std::string> AllLines(ReplayFileReader& reader)
{
    std::vector<std::string> lines;
    std::string_view line;
    // The view is copied into a string before the next ReadLine, as it owns no bytes itself. The
    // loop also ends on a read error, so only Failed tells whether the lines are complete.
    while (!reader.AtEnd() && reader.ReadLine(line))
        lines.emplace_back(line);
    return lines;
}

// A device that gives its bytes and then fails.
class FailingDevice : public QIODevice
{
public:
    explicit FailingDevice(QByteArray bytes) : bytes_(std::move(bytes)) {}
    // The size claims 100 bytes more than will be given, so the failure comes while the reader
    // still has data to expect.
    qint64 size() const override { return bytes_.size() + 100; }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        if (given_ >= bytes_.size()) {
            setErrorString(QStringLiteral("device gone"));
            return -1;
        }
        const qint64 n = std::min(max, qint64(bytes_.size()) - given_);
        std::memcpy(data, bytes_.constData() + given_, size_t(n));
        given_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 given_ = 0;
};

} // namespace

TEST(ReplayFileReader, ReadsLinesOfEveryEndingAndALastLineWithoutOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("race.log"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The literals are split after \xA6 because a hex escape takes in all hex digits that follow,
    // here the "1" or "2".
    file.write("$H\xA6"
               "1\r\n\r\n$C\n$G\xA6"
               "2");
    file.close();

    ReplayFileReader reader;
    ASSERT_TRUE(reader.Open(path));
    // 6 bytes for the first line, 2 for the empty one, 3 for "$C" and 4 for the last, which has no
    // ending.
    EXPECT_EQ(reader.Size(), 15);
    EXPECT_EQ(AllLines(reader), (std::vector<std::string>{"$H\xA6"
                                                          "1",
                                                          "", "$C",
                                                          "$G\xA6"
                                                          "2"}));
    EXPECT_EQ(reader.Position(), 15);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_FALSE(reader.Failed());
}

TEST(ReplayFileReader, AnEmptyFileIsAtItsEndAtOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.log"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ReplayFileReader reader;
    ASSERT_TRUE(reader.Open(path));
    EXPECT_TRUE(reader.AtEnd());
}

TEST(ReplayFileReader, LongLinesAcrossReadChunksComeWhole)
{
    QByteArray bytes;
    std::vector<std::string> expected;
    for (int i = 0; i < 3000; ++i) {
        // Lengths run from 100 to 799 and the letter changes from line to line, so a piece lost,
        // doubled or joined at a chunk border shows in the comparison. The whole comes to about
        // 1.3 million bytes.
        std::string line(size_t(100 + i % 700), char('a' + i % 26));
        expected.push_back(line);
        bytes += QByteArray::fromStdString(line) + "\r\n";
    }
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    ReplayFileReader reader;
    // The buffer is handed over unopened, so Open has to open it.
    ASSERT_TRUE(reader.Open(std::move(buffer), QStringLiteral("memory")));
    EXPECT_EQ(AllLines(reader), expected);
    EXPECT_EQ(reader.Position(), bytes.size());
}

TEST(ReplayFileReader, AReadErrorEndsTheLinesAndIsReported)
{
    ReplayFileReader reader;
    ASSERT_TRUE(reader.Open(std::make_unique<FailingDevice>("$H\r\n$C"), QStringLiteral("failing")));
    std::string_view line;
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, "$H");
    // The "$C" read before the failure is not given out as a last line, although it would be at a
    // real end of file.
    EXPECT_FALSE(reader.ReadLine(line));
    EXPECT_TRUE(reader.Failed());
    EXPECT_EQ(reader.ErrorText(), QStringLiteral("device gone"));
    // AtEnd is true after an error too, so a loop that waits for the end cannot hang.
    EXPECT_TRUE(reader.AtEnd());
}

TEST(ReplayFileReader, AMissingFileCannotBeOpened)
{
    ReplayFileReader reader;
    EXPECT_FALSE(reader.Open(QStringLiteral("/nonexistent/race.log")));
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_FALSE(reader.ErrorText().isEmpty());
}
