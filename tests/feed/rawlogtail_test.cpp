#include <gtest/gtest.h>

#include "feed/rawlogtail.h"

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <string>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Feed lines "$C¦<n>" with CR LF, from `first` up to `last`.
std::string NumberedLines(int first, int last)
{
    std::string text;
    for (int n = first; n <= last; ++n)
        text += "$C\xA6" + std::to_string(n) + "\r\n";
    return text;
}

} // namespace

TEST(RawLogTail, TheProgramsOwnLinesAreLeftOutOfTheFeedText)
{
    const std::string own = "$V\xA6N\xA6"
                            "1\xA6R1\xA6"
                            "0\xA6"
                            "0\xA6"
                            "Connected (127.0.0.1:50003) : Corvalo 1.0\r\n*** Comment - note ***\r\n";
    // A server's own version line is feed text.
    const std::string server = "$V\xA6N\xA6"
                               "1\xA6R1\xA6"
                               "2\xA6"
                               "5\xA6"
                               "x\xA6"
                               "7\r\n";
    EXPECT_EQ(FeedTextOfRawLog(NumberedLines(1, 2) + own + server + NumberedLines(3, 3) + "$C\xA6part"),
              NumberedLines(1, 2) + server + NumberedLines(3, 3) + "$C\xA6part");
}

// The lines the killed program logged past its last commit are 10 to 20. What is fed on after the
// restore (what follows the stored text) may hold some of them again: the log's own end (this
// program logged into the same file) and the server's first lines (taken up from before the kill).
TEST(RawLogTail, OnlyTheLinesTheFeedDoesNotBringAgainArePlaced)
{
    struct Case
    {
        const char* name;
        std::string logTail;
        std::string fed;
        std::string placed;
    };
    const Case cases[] = {
        {"nothing again", NumberedLines(10, 20), NumberedLines(21, 30), NumberedLines(10, 20)},
        {"nothing fed", NumberedLines(10, 20), "", NumberedLines(10, 20)},
        {"logged again by this program", NumberedLines(10, 20) + NumberedLines(21, 25), NumberedLines(21, 25),
         NumberedLines(10, 20)},
        {"sent again by the server", NumberedLines(10, 20), NumberedLines(16, 30), NumberedLines(10, 15)},
        {"sent again and logged again", NumberedLines(10, 20) + NumberedLines(16, 25), NumberedLines(16, 25),
         NumberedLines(10, 15)},
        {"everything sent again", NumberedLines(10, 20), NumberedLines(10, 30), ""},
        {"lines alike elsewhere in the feed are no repeat", NumberedLines(10, 20),
         NumberedLines(21, 30) + NumberedLines(19, 20) + NumberedLines(31, 32), NumberedLines(10, 20)},
        {"no log tail", "", NumberedLines(1, 5), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::string(c.logTail.substr(0, LogTailNotFedAgain(c.logTail, c.fed))), c.placed);
    }
}

TEST(RawLogTail, TheTextPastTheMarkIsReadFromTheLogsEnd)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("session.log"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A program line inside the mark's text.
    const std::string log = NumberedLines(1, 5) + "*** Comment - x ***\r\n" + NumberedLines(6, 9);
    file.write(log.data(), qint64(log.size()));
    file.close();

    RawLogTail tail = RawLogTextPastMark(path, NumberedLines(4, 7));
    EXPECT_EQ(tail.Text, NumberedLines(8, 9));
    EXPECT_EQ(tail.Places, 1u);
    tail = RawLogTextPastMark(path, NumberedLines(8, 9));
    EXPECT_EQ(tail.Text, "");
    EXPECT_EQ(tail.Places, 1u);
    tail = RawLogTextPastMark(path, NumberedLines(12, 13));
    EXPECT_EQ(tail.Text, "");
    EXPECT_EQ(tail.Places, 0u);
    tail = RawLogTextPastMark(dir.filePath(QStringLiteral("none.log")), NumberedLines(4, 7));
    EXPECT_EQ(tail.Text, "");
    EXPECT_EQ(tail.Places, 0u);
}

// The raw log named by the mark of a run that was killed is read only as the program's own plain
// file: a link there (to a file that holds the mark) is not followed, and a FIFO is not waited on
// (its reader would wait for a writer for good); either is said, and nothing is decoded.
TEST(RawLogTail, ALogThatIsALinkOrFifoIsNotRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string log = NumberedLines(1, 9);
    {
        QFile file(dir.filePath(QStringLiteral("elsewhere.log")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(log.data(), qint64(log.size()));
    }
    const QString link = dir.filePath(QStringLiteral("link.log"));
    ASSERT_TRUE(QFile::link(QStringLiteral("elsewhere.log"), link));
    const QString fifo = dir.filePath(QStringLiteral("fifo.log"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Whoever opens the FIFO to read it finds a writer that closes at once, and reads its end.
    std::atomic<bool> read{false};
    std::thread writer([&fifo, &read] {
        const QByteArray name = QFile::encodeName(fifo);
        while (!read.load()) {
            if (const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK); fd >= 0)
                ::close(fd);
            std::this_thread::yield();
        }
    });
    for (const auto& [path, kind] : {std::pair{link, "a link"}, std::pair{fifo, "a FIFO"}}) {
        SCOPED_TRACE(kind);
        const RawLogTail tail = RawLogTextPastMark(path, NumberedLines(4, 7));
        EXPECT_EQ(tail.Text, "");
        EXPECT_EQ(tail.Places, 0u);
        EXPECT_TRUE(tail.Problem.contains(QLatin1String(kind))) << tail.Problem.toStdString();
    }
    read = true;
    writer.join();
}
