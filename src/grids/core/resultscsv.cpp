#include "grids/core/resultscsv.h"

#include "model/racemodel.h"
#include "shared/filenames.h"
#include "shared/gaptext.h"

#include <QDate>
#include <QSaveFile>

#include <algorithm>

namespace {

constexpr double kKilometresPerMile = 1.609344;
// Lines are gathered and written in blocks of about this size.
constexpr qsizetype kResultsCsvBlock = 1 << 20;

QString QuotedCsvText(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString SecondsField(double seconds, int decimals)
{
    return FormatFixedPoint(seconds, 6, decimals, NumberFormat::Point());
}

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
    QString line = QStringLiteral("\"Car\",\"Driver Name\",\"Lap\",\"LapTime\",\"MPH\"");
    for (int s : sections)
        line += QLatin1Char(',') + QuotedCsvText(track.Sections[s].Name);
    return line;
}

QString CSVLine(const RaceModel& model, const TCompetitorInfo& car, int lap, const QList<int>& sections)
{
    const TSessionInfo& session = model.CurrentSession;
    const double unitsPerSecond = 1000.0 * std::max(session.TimeDivisor, 1);
    const int decimals = std::max(session.TimeDigits, 0);
    const TLapTimes* record = lap >= 0 && lap < car.LapTimes.size() ? &car.LapTimes[lap] : nullptr;
    const int64_t lapTime = record ? record->LapTime : 0;

    QString line = QuotedCsvText(car.Number) + QLatin1Char(',') + QuotedCsvText(car.LastName) + QLatin1Char(',') +
                   QString::number(lap) + QLatin1Char(',') + SecondsField(double(lapTime) / unitsPerSecond, decimals) +
                   QLatin1Char(',');
    if (lapTime > 0) {
        const double miles = session.TrackLength * (session.Metric ? kKilometresPerMile : 1.0);
        const double speed = miles / (double(lapTime) / unitsPerSecond) * 3600.0;
        line += FormatFixedPoint(speed, 6, std::clamp(model.LiveSectionDigits, 0, 3), NumberFormat::Point());
    } else {
        line += QStringLiteral("\"n/a\"");
    }

    // A lap whose section list is shorter than the track gets 0 for the sections it lacks; the
    // stored lap is never resized.
    const int64_t oneHour = 3600LL * int64_t(unitsPerSecond);
    for (int s : sections) {
        int64_t time = record && s < record->Sections.size() ? record->Sections[s].SectionTime : 0;
        if (time == oneHour)
            time = 0;
        line += QLatin1Char(',') + SecondsField(double(time) / unitsPerSecond, decimals);
    }
    return line;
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
    QByteArray block = ResultsCsvHeader(model.TrackModel, sections).toUtf8() + "\r\n";
    block.reserve(kResultsCsvBlock + 4096);
    for (const TCompetitorInfo& car : model.CompetitorList) {
        // The last entry of the list is the lap in progress.
        for (int lap = 1; lap < car.LapTimes.size() - 1; ++lap) {
            if (car.LapTimes[lap].LapTime <= 0)
                continue;
            block += CSVLine(model, car, lap, sections).toUtf8();
            block += "\r\n";
            if (block.size() >= kResultsCsvBlock) {
                if (file.write(block) != block.size())
                    return fail(QStringLiteral("Cannot write"));
                block.clear();
            }
        }
    }
    if (file.write(block) != block.size())
        return fail(QStringLiteral("Cannot write"));
    if (!file.commit())
        return fail(QStringLiteral("Cannot write"));
    return true;
}
