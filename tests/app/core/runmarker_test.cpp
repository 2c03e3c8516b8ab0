// The run mark beside the settings: the program's own plain file, whatever stands at its name.

#include <gtest/gtest.h>

#include "app/core/runmarker.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A link at the mark's name (a file of the user's behind it) or a FIFO there: the start reads
// neither (a FIFO would hold it for good), says so, puts its own mark in their place, and the clean
// end removes that mark; the file behind the link keeps its contents.
TEST(RunMark, ALinkOrFifoAtTheMarksNameIsReplacedAndWhatItLeadsToIsKept)
{
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a link");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString precious = dir.filePath(QStringLiteral("precious.txt"));
        const QString mark = dir.filePath(QStringLiteral("corvalo.running"));
        {
            QFile file(precious);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("precious contents\n");
        }
        if (fifo)
            ASSERT_EQ(mkfifo(QFile::encodeName(mark).constData(), 0600), 0);
        else
            ASSERT_TRUE(QFile::link(QStringLiteral("precious.txt"), mark));
        // Whoever opens the FIFO to read it finds a writer that closes at once, and reads its end:
        // a reader that would wait on it is not held for good.
        std::atomic<bool> begun{false};
        std::thread writer;
        if (fifo)
            writer = std::thread([&mark, &begun] {
                const QByteArray name = QFile::encodeName(mark);
                while (!begun.load()) {
                    struct stat info = {};
                    if (::lstat(name.constData(), &info) == 0 && S_ISFIFO(info.st_mode))
                        if (const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK); fd >= 0)
                            ::close(fd);
                    std::this_thread::yield();
                }
            });

        QStringList reported;
        {
            RunMarker marker(mark);
            marker.Report = [&reported](const QString& text) { reported << text; };
            EXPECT_FALSE(marker.Begin().has_value());
            begun = true;
            if (writer.joinable())
                writer.join();
            marker.Update(QStringLiteral("/db/session.abs"), QStringLiteral("/logs/session.log"));
            const QFileInfo info(mark);
            EXPECT_TRUE(info.isFile() && !info.isSymLink());
            EXPECT_TRUE(marker.Kept());
            marker.End();
        }
        EXPECT_FALSE(QFileInfo::exists(mark) || QFileInfo(mark).isSymLink());
        ASSERT_EQ(reported.size(), 1) << reported.join('\n').toStdString();
        EXPECT_TRUE(reported.first().contains(fifo ? QStringLiteral("is a FIFO") : QStringLiteral("is a link")))
            << reported.first().toStdString();
        QFile file(precious);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("precious contents\n"));
    }
}
