/*
 * Writes telemetry blocks in memory, joins them into a file and checks what LoadTelemetry makes of
 * it. Blocks belong to the model's cars by position, so the first block fills entry 0 of
 * TelemetryLog. Loading gives false and keeps the old log only if not even the first block can be
 * read.
 */
#include "sessiondb/telemetryfile.h"
#include "sessiondb/veskdynamic.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Equal arguments give equal data, so a test can compare a loaded entry with a fresh call instead
// of keeping the original.
ArrayOfTelemetryData Samples(const QString& name, int count)
{
    ArrayOfTelemetryData data;
    data.Name = name;
    for (int i = 0; i < count; ++i) {
        TTelemetryData sample;
        sample.Speed = 100.0 + i;
        sample.LastLine = QStringLiteral("L%1").arg(i);
        data.Samples.append(sample);
    }
    return data;
}

QByteArray Block(const ArrayOfTelemetryData& data, quint16 version = 1, TVeskDynamicOptions options = {})
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TVeskDynamic::WriteTo(buffer, data, version, options);
    return buffer.data();
}

RaceModel* ModelWithCars(RaceModel& model, int cars)
{
    model.CompetitorList.resize(cars);
    return &model;
}

TEST(TelemetryFile, FileWithFewerBlocksThanCarsFillsTheFirstEntries)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("telemetry.tlm")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The second block is written with another option than the first, so each block has to be read
    // by its own settings.
    file.write(Block(Samples(QStringLiteral("7"), 3)) + Block(Samples(QStringLiteral("12"), 2), 1, vdoUTF16ToUTF8));
    file.close();

    RaceModel model;
    ModelWithCars(model, 3);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString reason;
    EXPECT_TRUE(LoadTelemetry(model, file, &reason));
    EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();
    ASSERT_EQ(model.TelemetryLog.size(), 3);
    EXPECT_EQ(model.TelemetryLog.at(0), Samples(QStringLiteral("7"), 3));
    EXPECT_EQ(model.TelemetryLog.at(1), Samples(QStringLiteral("12"), 2));
    EXPECT_EQ(model.TelemetryLog.at(2), ArrayOfTelemetryData{});
}

TEST(TelemetryFile, ReadingStopsAtTheFirstBlockThatCannotBeRead)
{
    const QByteArray first = Block(Samples(QStringLiteral("1"), 2));
    const QByteArray second = Block(Samples(QStringLiteral("2"), 2));
    struct Case
    {
        const char* name;
        QByteArray file;
        bool read;
    };
    // The flag "read" tells whether at least one block was loaded. A reason is expected in each of
    // these cases, even where the call succeeds, since reading stopped early.
    const Case cases[] = {
        {"another version first", Block(Samples(QStringLiteral("1"), 2), 2) + second, false},
        {"another version second", first + Block(Samples(QStringLiteral("2"), 2), 2), true},
        {"second block cut", first + second.left(second.size() - 3), true},
        {"first block cut", first.left(10), false},
        {"empty file", QByteArray(), false},
    };
    for (const Case& c : cases) {
        RaceModel model;
        ModelWithCars(model, 2);
        const ArrayOfTelemetryData kept = Samples(QStringLiteral("old"), 1);
        // One old entry for two cars: its size and content tell a log left alone from one that was
        // replaced.
        model.TelemetryLog = {kept};
        // QBuffer works on this array without owning it, so the array is declared first and
        // outlives the buffer.
        QByteArray bytes = c.file;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QString reason;
        EXPECT_EQ(LoadTelemetry(model, buffer, &reason), c.read) << c.name;
        EXPECT_FALSE(reason.isEmpty()) << c.name;
        if (!c.read) {
            ASSERT_EQ(model.TelemetryLog.size(), 1) << c.name; // untouched
            EXPECT_EQ(model.TelemetryLog.at(0), kept) << c.name;
            continue;
        }
        ASSERT_EQ(model.TelemetryLog.size(), 2) << c.name;
        EXPECT_EQ(model.TelemetryLog.at(0).Name, QStringLiteral("1")) << c.name;
        EXPECT_TRUE(model.TelemetryLog.at(1).Name.isEmpty()) << c.name; // a new entry, left empty
    }
}

} // namespace
