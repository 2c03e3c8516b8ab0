/*
 * Holds the decoder's switch table and moves the decoder settings between the ini file and the
 * objects in memory. One index ties together a switch's caption, its default and its place in the
 * switch array, and the caption doubles as the ini key for both loading and saving. Loading also
 * derives the session's time divisor and digit count from the switches, so these follow the switch
 * values only when settings are loaded.
 */
#include "feed/decodersettings.h"

#include "feed/tallyrig.h"
#include "model/racemodel.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {

const QString TallyrigSection = QStringLiteral("Tallyrig");
const QString EncryptionSection = QStringLiteral("Encryption");

// The position is the switch index, so the order must match the TallyrigSwitch enum. Rewording a
// caption changes its ini key: a value saved under the old text is no longer found and the default
// applies.
constexpr std::array<const char*, TallyrigSwitchCount> Captions{
    "$A - Announcement",
    "$B - Biometric",
    "$C - Completed Lap",
    "$E - Entry Information",
    "$F - Flag Information",
    "$H - HeartBeat",
    "$I - Invalid Lap",
    "$L - Line Crossing",
    "$N - New Leader",
    "$O - IRL Overall message",
    "$P - Car Telemetry",
    "$Q - IRL Qualifying message",
    "$R - Run Information",
    "$S - Section Information",
    "$T - Track Information",
    "$V - Version Information",
    "$X - IRL heartbeat",
    "use 0.1ms",
    "Use AltName",
    "OverRide Session",
    "Monitor Timelines",
    "Group T/P Lines",
    "$D - Delete Lap",
    "$M - Quenta Message",
    "$U - Quenta Track Timeline message",
    "$G - Quenta Pit Stop Time",
};

// Number of decimal digits of a positive number.
int DigitCount(int value)
{
    int digits = 1;
    // 1000 is divided three times before it falls below 10, which gives 4 digits.
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

} // namespace

QString TallyrigSwitchCaption(int index)
{
    // An index outside the table gives a null string instead of reading past the array.
    if (index < 0 || index >= TallyrigSwitchCount)
        return QString();
    return QString::fromLatin1(Captions[static_cast<size_t>(index)]);
}

bool TallyrigSwitchDefault(int index)
{
    return index < SwitchUseAltName || index > SwitchGroupLines;
}

TallyrigSwitches DefaultTallyrigSwitches()
{
    TallyrigSwitches switches{};
    for (int i = 0; i < TallyrigSwitchCount; ++i)
        switches[static_cast<size_t>(i)] = TallyrigSwitchDefault(i);
    return switches;
}

QString TallyrigSwitchStates(const TallyrigSwitches& switches)
{
    QString states;
    states.reserve(2 * TallyrigSwitchCount);
    for (const bool on : switches)
        states += on ? QStringLiteral("01") : QStringLiteral("00");
    return states;
}

QString NewEncryptionKey()
{
    // Letters, digits and punctuation that need no care in an ini value.
    QByteArray pool = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#$%&()*+,-./:<>?@^_{}~";
    QRandomGenerator* random = QRandomGenerator::system();
    // A Fisher-Yates shuffle: position i swaps with one from 0 to i, as the bound is exclusive.
    // Swapping only reorders the pool, which holds no character twice, so the first 51 are
    // distinct.
    for (qsizetype i = pool.size() - 1; i > 0; --i)
        std::swap(pool[i], pool[static_cast<qsizetype>(random->bounded(static_cast<quint32>(i + 1)))]);
    return QString::fromLatin1(pool.left(51));
}

void TTallyrig::LoadSettings(const QString& programSettings, const QString& programNamedIni)
{
    const IniFile ini(SettingsFileToRead(programSettings, programNamedIni));

    model_.LogTelemetry = ini.ReadBool(TallyrigSection, QStringLiteral("LogTelemetry"), false);
    // A missing key keeps the threshold already in memory, whereas the telemetry size below falls
    // back to a fixed number.
    MissCountThreshold = ini.ReadInteger(TallyrigSection, QStringLiteral("MissCountThreshold"), MissCountThreshold);
    MaxTelemSize = ini.ReadInteger(TallyrigSection, QStringLiteral("MaxTelemSize"), 36000);
    // The key is used by nothing; a copy without one gets a key of its own rather than a key
    // shared by every copy.
    EncryptionKey = ini.ReadString(EncryptionSection, QStringLiteral("Key"),
                                   EncryptionKey.isEmpty() ? NewEncryptionKey() : EncryptionKey);
    useQuentaXTimes = ini.ReadBool(TallyrigSection, QStringLiteral("useQuentaXTimes"), true);

    for (int i = 0; i < TallyrigSwitchCount; ++i)
        Switches[static_cast<size_t>(i)] =
            ini.ReadBool(TallyrigSection, TallyrigSwitchCaption(i), TallyrigSwitchDefault(i));

    // With the switch set the divisor is 10, and 10000 has 5 digits, so TimeDigits is 4; otherwise
    // 1000 gives 3.
    model_.CurrentSession.TimeDivisor = Switches[SwitchTenthMs] ? 10 : 1;
    model_.CurrentSession.TimeDigits = DigitCount(1000 * model_.CurrentSession.TimeDivisor) - 1;
}

bool TTallyrig::SaveSettings(const QString& programSettings) const
{
    IniFile ini(programSettings);
    bool written = ini.WriteBool(TallyrigSection, QStringLiteral("LogTelemetry"), model_.LogTelemetry);
    // The &= operator doesn't short-circuit, so a failed write is remembered while the remaining
    // keys are still written.
    written &= ini.WriteInteger(TallyrigSection, QStringLiteral("MissCountThreshold"), MissCountThreshold);
    written &= ini.WriteInteger(TallyrigSection, QStringLiteral("MaxTelemSize"), MaxTelemSize);
    written &= ini.WriteString(EncryptionSection, QStringLiteral("Key"), EncryptionKey);
    for (int i = 0; i < TallyrigSwitchCount; ++i)
        written &= ini.WriteBool(TallyrigSection, TallyrigSwitchCaption(i), Switches[static_cast<size_t>(i)]);
    // UpdateFile stands first so that it runs even when an earlier write failed.
    return ini.UpdateFile() && written;
}

void TTallyrig::FreeSwitches()
{
    // Clears the options along with the message types; the session's time divisor and digits stay
    // as loaded.
    Switches.fill(false);
}
