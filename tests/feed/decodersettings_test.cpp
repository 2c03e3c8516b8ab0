/*
 * Checks how the feed decoder's settings are loaded from an ini file, saved back and put to work.
 * LoadSettings fills the rig's switches, limits and encryption key, and also sets LogTelemetry and
 * the session's time scale in the model the rig was built on. SaveSettings writes to the path it
 * is given, and a second rig or a plain IniFile then reads the result. The fixture gives its tests
 * an empty temporary folder and a fresh model, so a file exists there once a test has written or
 * saved it.
 */
#include <gtest/gtest.h>

#include "feed/feedbuffer.h"
#include "feed/tallyrig.h"
#include "model/racemodel.h"
#include "shared/inifile.h"
#include "support/feedtext.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

namespace {

class DecoderSettingsTest : public ::testing::Test
{
protected:
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // The file is opened without text mode, so the line ends in the given bytes reach the disk
    // unchanged.
    static void Write(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir dir;
    RaceModel model;
};

// Loading alone leaves no file behind; one appears when SaveSettings is called.
TEST_F(DecoderSettingsTest, MissingFileGivesTheDefaults)
{
    TTallyrig rig(model);
    rig.LoadSettings(Path("corvalo.ini"), Path("program.ini"));
    // Switches 18 to 21 start off and the others on: 17 is expected true, 18 and 21 false, 22
    // true.
    for (int i = 0; i < TallyrigSwitchCount; ++i)
        EXPECT_EQ(rig.Switches[size_t(i)], i < 18 || i > 21) << TallyrigSwitchCaption(i).toStdString();
    EXPECT_TRUE(rig.Switches[SwitchTenthMs]);
    EXPECT_EQ(rig.MaxTelemSize, 36000);
    EXPECT_EQ(rig.MissCountThreshold, 0);
    EXPECT_TRUE(rig.useQuentaXTimes);
    EXPECT_FALSE(model.LogTelemetry);
    EXPECT_FALSE(QFile::exists(Path("corvalo.ini")));
}

// Loading with the 0.1 ms switch on sets divisor 10 and 4 digits, and the first message, here a $H
// line, brings them back to 1 and 3.
TEST_F(DecoderSettingsTest, TenthMillisecondsHoldOnlyUntilTheFirstMessage)
{
    TTallyrig rig(model);
    rig.LoadSettings(Path("corvalo.ini"));
    EXPECT_EQ(model.CurrentSession.TimeDivisor, 10);
    EXPECT_EQ(model.CurrentSession.TimeDigits, 4);
    FeedBuffer buffer(FeedLine("$H|R24|1|2"));
    rig.ProcessMessage(buffer);
    EXPECT_EQ(model.CurrentSession.TimeDivisor, 1);
    EXPECT_EQ(model.CurrentSession.TimeDigits, 3);

    // The message has already left 1 and 3, so this reload shows that loading with the switch off
    // does not raise them to 10 and 4 again.
    rig.Switches[SwitchTenthMs] = false;
    ASSERT_TRUE(rig.SaveSettings(Path("corvalo.ini")));
    rig.LoadSettings(Path("corvalo.ini"));
    EXPECT_EQ(model.CurrentSession.TimeDivisor, 1);
    EXPECT_EQ(model.CurrentSession.TimeDigits, 3);
}

TEST_F(DecoderSettingsTest, SavedSettingsReadBackTheSame)
{
    TTallyrig rig(model);
    rig.LoadSettings(Path("corvalo.ini"));
    // The pattern differs from the defaults in both directions: 1 and 2 go off, while 18 and 21,
    // off by default, go on.
    for (int i = 0; i < TallyrigSwitchCount; ++i)
        rig.Switches[size_t(i)] = (i % 3) == 0;
    rig.MissCountThreshold = 7;
    rig.MaxTelemSize = 500;
    model.LogTelemetry = true;
    ASSERT_TRUE(rig.SaveSettings(Path("corvalo.ini")));

    // A second rig on its own model holds none of the changed values, so what it shows after
    // loading came from the file.
    RaceModel otherModel;
    TTallyrig other(otherModel);
    other.LoadSettings(Path("corvalo.ini"));
    EXPECT_EQ(other.Switches, rig.Switches);
    EXPECT_EQ(other.MissCountThreshold, 7);
    EXPECT_EQ(other.MaxTelemSize, 500);
    EXPECT_EQ(other.EncryptionKey, rig.EncryptionKey);
    EXPECT_TRUE(otherModel.LogTelemetry);

    const IniFile ini(Path("corvalo.ini"));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Tallyrig"), QStringLiteral("$C - Completed Lap"), true) ==
                rig.Switches[SwitchCompletedLap]);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Encryption"), QStringLiteral("Key"), QString()), rig.EncryptionKey);
}

TEST_F(DecoderSettingsTest, QuentaXTimesIsReadButNeverWritten)
{
    // The setting is saved to another file below, because this one already holds the line that a
    // save must not produce.
    Write(Path("corvalo.ini"), "[Tallyrig]\r\nuseQuentaXTimes=0\r\n");
    TTallyrig rig(model);
    rig.LoadSettings(Path("corvalo.ini"));
    EXPECT_FALSE(rig.useQuentaXTimes);
    ASSERT_TRUE(rig.SaveSettings(Path("fresh.ini")));
    EXPECT_FALSE(IniFile(Path("fresh.ini")).ValueExists(QStringLiteral("Tallyrig"), QStringLiteral("useQuentaXTimes")));
}

TEST_F(DecoderSettingsTest, ProgramNamedFileIsReadWhenOnlyItExists)
{
    Write(Path("program.ini"), "[Tallyrig]\nMaxTelemSize=123\n$T - Track Information=0\n");
    TTallyrig rig(model);
    rig.LoadSettings(Path("corvalo.ini"), Path("program.ini"));
    EXPECT_EQ(rig.MaxTelemSize, 123);
    EXPECT_FALSE(rig.Switches[SwitchTrack]);

    ASSERT_TRUE(rig.SaveSettings(Path("corvalo.ini")));
    EXPECT_EQ(IniFile(Path("corvalo.ini")).ReadInteger(QStringLiteral("Tallyrig"), QStringLiteral("MaxTelemSize"), 0),
              123);
    // Loading from the program-named file and saving elsewhere leaves that file as it was, with no
    // key added.
    EXPECT_FALSE(IniFile(Path("program.ini")).ValueExists(QStringLiteral("Encryption"), QStringLiteral("Key")));

    // Once the program settings exist they win over the program-named file.
    Write(Path("program.ini"), "[Tallyrig]\nMaxTelemSize=999\n");
    // Both files now give a size, 123 against 999, and the first path decides.
    rig.LoadSettings(Path("corvalo.ini"), Path("program.ini"));
    EXPECT_EQ(rig.MaxTelemSize, 123);
}

TEST_F(DecoderSettingsTest, EncryptionKeyIsMadeOnceAndKept)
{
    TTallyrig rig(model);
    rig.LoadSettings(Path("corvalo.ini"));
    const QString key = rig.EncryptionKey;
    // The key is 51 different characters with codes 33 to 126, so it holds no space or control
    // character. The set has 51 members only if no character repeats.
    ASSERT_EQ(key.size(), 51);
    EXPECT_EQ(QSet<QChar>(key.begin(), key.end()).size(), 51);
    for (const QChar c : key)
        EXPECT_TRUE(c.unicode() > 32 && c.unicode() < 127);
    rig.LoadSettings(Path("corvalo.ini"));
    EXPECT_EQ(rig.EncryptionKey, key);

    RaceModel otherModel;
    TTallyrig other(otherModel);
    other.LoadSettings(Path("other.ini"));
    EXPECT_NE(other.EncryptionKey, key);
}

// The decoder would return 105, so the result 0 shows that the message was dropped before reaching
// it. The switches are loaded first, so that there is something to free.
TEST_F(DecoderSettingsTest, FreedSwitchesDropEverySwitchedType)
{
    TTallyrig rig(model);
    rig.LoadSettings(Path("corvalo.ini"));
    rig.FreeSwitches();
    rig.SetDecoder('C', [](FeedContext&) { return int32_t(105); });
    FeedBuffer buffer(FeedLine("$C|12|x|R24"));
    EXPECT_EQ(rig.ProcessMessage(buffer), 0);
}

TEST(DecoderSwitches, CaptionsAndStates)
{
    EXPECT_EQ(TallyrigSwitchCaption(0), QStringLiteral("$A - Announcement"));
    EXPECT_EQ(TallyrigSwitchCaption(SwitchTenthMs), QStringLiteral("use 0.1ms"));
    EXPECT_EQ(TallyrigSwitchCaption(SwitchPitStopTime), QStringLiteral("$G - Quenta Pit Stop Time"));
    // The switches are numbered 0 to 25, and an index past the last gives an empty caption.
    EXPECT_EQ(TallyrigSwitchCaption(26), QString());
    TallyrigSwitches switches{};
    switches[1] = true;
    // Each switch takes two characters, so with switch 1 alone on the text starts 00 01 00, and 26
    // switches make 52 characters.
    EXPECT_TRUE(TallyrigSwitchStates(switches).startsWith(QStringLiteral("000100")));
    EXPECT_EQ(TallyrigSwitchStates(switches).size(), 52);
}

} // namespace
