#include "grids/core/resultscsv.h"

#include "model/racemodel.h"
#include "model/stints.h"
#include "shared/filenames.h"
#include "shared/gaptext.h"

#include <QDate>
#include <QSaveFile>

#include <algorithm>
#include <array>

namespace {

constexpr double kKilometresPerMile = 1.609344;
// Lines are gathered and written in blocks of about this size.
constexpr qsizetype kResultsCsvBlock = 1 << 20;

QByteArray QuotedCsvText(const QString& text)
{
    QByteArray quoted = text.toUtf8();
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

void AppendCsvDigits(QByteArray& out, uint64_t value, int width)
{
    std::array<char, 24> digits{};
    int n = 0;
    do {
        digits[size_t(n++)] = char('0' + value % 10);
        value /= 10;
    } while (value > 0 || n < width);
    while (n > 0)
        out += digits[size_t(--n)];
}

// The time field, written straight into the line. A time of a lap has at most as many decimals as
// its unit (3 for milliseconds, 4 for tenths of one): when the field shows all of them and they fit
// the six significant digits, no rounding is needed and the digits are written as they are;
// otherwise the general fixed-point text decides.
void AppendSeconds(QByteArray& out, int64_t units, int divisor, int decimals)
{
    const int unitDecimals = divisor == 1 ? 3 : divisor == 10 ? 4 : -1;
    const int64_t scale = divisor == 1 ? 1000 : 10000;
    // Whole seconds below 10^(6 - unitDecimals) keep every unit digit within six significant ones.
    const int64_t wholeLimit = unitDecimals == 3 ? 1000 : 100;
    if (unitDecimals < 0 || units < 0 || decimals < unitDecimals || units / scale >= wholeLimit) {
        out += FormatFixedPoint(double(units) / 1000.0 / std::max(divisor, 1), 6, decimals, NumberFormat::Point())
                   .toLatin1();
        return;
    }
    AppendCsvDigits(out, uint64_t(units / scale), 1);
    out += '.';
    AppendCsvDigits(out, uint64_t(units % scale), unitDecimals);
    for (int i = unitDecimals; i < decimals; ++i)
        out += '0';
}

// One lap line into `out` (without its line end); `car` and `driver` are the quoted fields.
void AppendLapLine(QByteArray& out, const RaceModel& model, const QByteArray& car, const QByteArray& driver,
                   const TLapTimes* record, int lap, const QList<int>& sections)
{
    const TSessionInfo& session = model.CurrentSession;
    const int divisor = std::max(session.TimeDivisor, 1);
    const int decimals = std::max(session.TimeDigits, 0);
    const int64_t lapTime = record ? record->LapTime : 0;
    out += car;
    out += ',';
    out += driver;
    out += ',';
    AppendCsvDigits(out, uint64_t(std::max(lap, 0)), 1);
    out += ',';
    AppendSeconds(out, lapTime, divisor, decimals);
    out += ',';
    if (lapTime > 0) {
        const double miles = session.TrackLength * (session.Metric ? kKilometresPerMile : 1.0);
        const double speed = miles / (double(lapTime) / 1000.0 / divisor) * 3600.0;
        out += FormatFixedPoint(speed, 6, std::clamp(model.LiveSectionDigits, 0, 3), NumberFormat::Point()).toLatin1();
    } else {
        out += "\"n/a\"";
    }

    // A section without a time (missing from a short section list, 0, or the hour that stands for
    // none) gets an empty field; the stored lap is never resized.
    const int64_t oneHour = 3600LL * 1000 * divisor;
    for (int s : sections) {
        const int64_t time = record && s < record->Sections.size() ? record->Sections[s].SectionTime : 0;
        out += ',';
        if (time > 0 && time != oneHour)
            AppendSeconds(out, time, divisor, decimals);
    }
}

// The quoted driver field of each lap: the name is quoted again only when the driver changes.
class DriverColumn
{
public:
    const QByteArray& Of(const TCompetitorInfo& car, int lap)
    {
        const QString name = LapDriverName(car, lap);
        if (!valid_ || name != name_) {
            name_ = name;
            quoted_ = QuotedCsvText(name_);
            valid_ = true;
        }
        return quoted_;
    }

private:
    bool valid_ = false;
    QString name_;
    QByteArray quoted_;
};

} // namespace

QString ResultsCsvFileName(const TSessionInfo& session, const QDate& date)
{
    return SafeFileName(session.EventName + QLatin1Char('-') + session.RunName + QLatin1Char('_') + session.RunType +
                        QLatin1Char('_') + date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".csv"));
}

QList<int> ResultsCsvSections(const TTrackData& track, bool basic)
{
    QList<int> listed;
    for (int s = 0; s < track.Sections.size(); ++s) {
        const TSectionData& section = track.Sections[s];
        if (section.Name == QLatin1String("LAP"))
            continue;
        if (basic && (!section.Kind.contains(QLatin1Char('S')) || section.Kind.contains(QLatin1Char('P'))))
            continue;
        listed.append(s);
    }
    return listed;
}

QString ResultsCsvHeader(const TTrackData& track, const QList<int>& sections)
{
    QByteArray line = "\"Car\",\"Driver Name\",\"Lap\",\"LapTime\",\"MPH\"";
    for (int s : sections)
        line += ',' + QuotedCsvText(track.Sections[s].Name);
    return QString::fromUtf8(line);
}

QByteArray ResultsCsvSeconds(int64_t units, int divisor, int decimals)
{
    QByteArray text;
    AppendSeconds(text, units, std::max(divisor, 1), decimals);
    return text;
}

QString CSVLine(const RaceModel& model, const TCompetitorInfo& car, int lap, const QList<int>& sections)
{
    const TLapTimes* record = lap >= 0 && lap < car.LapTimes.size() ? &car.LapTimes[lap] : nullptr;
    QByteArray line;
    AppendLapLine(line, model, QuotedCsvText(car.Number), QuotedCsvText(LapDriverName(car, lap)), record, lap,
                  sections);
    return QString::fromUtf8(line);
}

bool WriteResultsCsv(const RaceModel& model, const QString& fileName, bool basic, QString* error)
{
    QSaveFile file(fileName);
    const auto fail = [&](const QString& what) {
        if (error)
            *error = what + QStringLiteral(" ") + fileName + QStringLiteral(": ") + file.errorString();
        if (file.isOpen())
            file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Cannot create"));

    const QList<int> sections = ResultsCsvSections(model.TrackModel, basic);
    QByteArray block;
    block.reserve(kResultsCsvBlock + 4096);
    block += ResultsCsvHeader(model.TrackModel, sections).toUtf8();
    block += "\r\n";
    DriverColumn driver;
    for (const TCompetitorInfo& car : model.CompetitorList) {
        const QByteArray number = QuotedCsvText(car.Number);
        // The last entry of the list is the lap in progress.
        for (int lap = 1; lap < car.LapTimes.size() - 1; ++lap) {
            const TLapTimes& record = car.LapTimes[lap];
            if (record.LapTime <= 0)
                continue;
            AppendLapLine(block, model, number, driver.Of(car, lap), &record, lap, sections);
            block += "\r\n";
            if (block.size() >= kResultsCsvBlock) {
                if (file.write(block) != block.size())
                    return fail(QStringLiteral("Cannot write"));
                block.resize(0); // keeps its capacity
            }
        }
    }
    if (file.write(block) != block.size())
        return fail(QStringLiteral("Cannot write"));
    if (!file.commit())
        return fail(QStringLiteral("Cannot write"));
    return true;
}
