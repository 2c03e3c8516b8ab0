/*
 * Gives tests paths built on the compiled-in data folder, whole-file reads and writes, a wait that
 * keeps events running, and ready-made time and feed values.
 */
#include "support/testsupport.h"

#include "feed/feedfields.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

QString TestDataPath(const QString& name)
{
    return QDir(QStringLiteral(CORVALO_TEST_DATA_DIR)).filePath(name);
}

std::string TestDataDir()
{
    return CORVALO_TEST_DATA_DIR;
}

std::string SamplesDir()
{
    return TestDataDir() + "/../../samples";
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

bool WaitFor(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so a condition met by the last events still counts.
    return done();
}

double TestDayAt(int h, int m, int s)
{
    // The difference of the Julian days gives the whole days, 46370, and the time of day the
    // fraction: 12:00:00 is 43200 / 86400, so the result is 46370.5.
    return QDate(2026, 12, 14).toJulianDay() - QDate(1899, 12, 30).toJulianDay() + (h * 3600 + m * 60 + s) / 86400.0;
}

int64_t HexValue(const std::string& text)
{
    return ParseFeedInt(text, true);
}
