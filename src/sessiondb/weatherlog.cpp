/*
 * Appends weather readings as comma-separated lines to a CSV file named after the day it is
 * opened. WeatherReadingOf copies the values out of session and track, HeaderLine and DataLine
 * turn them into text, and WeatherLog::Write puts that into the file, opening it when needed. The
 * file then stays open until Close, so a change of date alone does not start a new one. One mutex
 * guards the file and the clock, and both WriteWeatherLog functions share a single process-wide
 * log.
 */
#include "sessiondb/weatherlog.h"

#include "model/sessionrecords.h"
#include "model/trackrecords.h"
#include "shared/apppaths.h"
#include "shared/gaptext.h"

#include <QDir>
#include <QMutexLocker>

#include <cmath>
#include <utility>

namespace {

// Commas separate the columns, so numbers always take ".".
QString PointFixed(double value, int precision, int decimals)
{
    return FormatFixedPoint(value, precision, decimals, NumberFormat::Point());
}

// A date-time value (days since 30 December 1899, time of day as the fraction) as local time.
QDateTime LocalDateTimeOf(double dateTime)
{
    // Example: 2.75 is two whole days, giving 1 January 1900, and 0.75 * 86400000 = 64800000 ms,
    // which is 18:00.
    const double wholeDays = std::floor(dateTime);
    // Rounding can reach a full 86400000; addMSecs then carries into the next day.
    const auto msOfDay = static_cast<qint64>(std::llround((dateTime - wholeDays) * 86400000.0));
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(wholeDays));
    return QDateTime(date, QTime(0, 0)).addMSecs(msOfDay);
}

QString TimeOfDayColumn(const TWeatherReading& reading)
{
    if (reading.TimeOfDay > 0)
        return LocalDateTimeOf(reading.TimeOfDay).toString(QStringLiteral("yyyy-MM-dd H:mm:ss"));
    return reading.TimeOfDayText;
}

// A temperature held in degrees Celsius, in the unit of the log.
QString LineTemperature(double celsius, bool metric)
{
    if (metric)
        return PointFixed(celsius, 4, 1) + QStringLiteral("°C");
    // 20 °C gives 20 * 9 / 5 + 32 = 68 °F.
    return PointFixed(celsius * 9 / 5 + 32, 4, 1) + QStringLiteral("°F");
}

// A temperature held in degrees Fahrenheit, whole degrees in the unit of the log.
QString WholeTemperature(double fahrenheit, bool metric)
{
    if (metric)
        return PointFixed((fahrenheit - 32) * 5 / 9, 4, 0) + QStringLiteral("°C");
    return PointFixed(fahrenheit, 4, 0) + QStringLiteral("°F");
}

// HeaderLine and DataLine both filter by this test, so the line columns of one reading match their
// titles.
bool HasReading(const TWeatherLineTemp& line)
{
    return line.TemperatureTime != 0;
}

QString HeaderLine(const TWeatherReading& reading)
{
    QString text = QStringLiteral("TOD,AmbTemp,Pressure,WindSpeed,WindDirection,Humidity,TrackTemp,");
    for (const TWeatherLineTemp& line : reading.Lines)
        if (HasReading(line))
            text += line.Name + QLatin1Char(',');
    return text;
}

// The values must keep the column order of HeaderLine. The metric flag converts only line
// temperatures, heat index and dew point; humidity is held as a fraction, so 0.55 is written as
// 55.
QString DataLine(const TWeatherReading& reading, bool metric)
{
    QStringList values;
    values << TimeOfDayColumn(reading) << PointFixed(reading.AmbientTemp, 4, 1) << PointFixed(reading.Pressure, 6, 2)
           << PointFixed(reading.WindSpeed, 6, 1) << reading.WindDirection << PointFixed(reading.Humidity * 100, 3, 0)
           << PointFixed(reading.TrackTemp, 6, 3);
    for (const TWeatherLineTemp& line : reading.Lines)
        if (HasReading(line))
            values << LineTemperature(line.Temperature, metric);
    values << WholeTemperature(reading.HeatIndex, metric) << WholeTemperature(reading.DewPoint, metric);
    return values.join(QLatin1Char(',')) + QLatin1Char(',');
}

bool WriteLine(QFile& file, const QString& text)
{
    // The count is compared in UTF-8 bytes: "°" takes two, so the text length would not match.
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    return file.write(bytes) == bytes.size();
}

} // namespace

TWeatherReading WeatherReadingOf(const TSessionInfo& session, const TTrackData& track)
{
    TWeatherReading reading;
    reading.TimeOfDay = session.TimeOfDay;
    reading.TimeOfDayText = session.TimeOfDayText;
    reading.AmbientTemp = session.AmbientTemp;
    reading.Pressure = session.Pressure;
    reading.WindSpeed = session.WindSpeed;
    reading.WindDirection = session.WindDirection;
    reading.Humidity = session.Humidity;
    reading.TrackTemp = session.TrackTemp;
    reading.HeatIndex = session.HeatIndex;
    reading.DewPoint = session.DewPoint;
    reading.Lines.reserve(track.TimeLines.size());
    // Lines without a temperature are copied too; they are left out only when the text is built.
    for (const TTimeLine& line : track.TimeLines)
        reading.Lines.append(TWeatherLineTemp{line.Name, line.Temperature, line.TemperatureTime});
    return reading;
}

WeatherLog::WeatherLog(QString folder) : folder_(std::move(folder)) {}

WeatherLog::~WeatherLog() = default;

// An empty function brings back the system clock.
void WeatherLog::SetClock(std::function<QDateTime()> clock)
{
    QMutexLocker lock(&mutex_);
    clock_ = std::move(clock);
}

bool WeatherLog::IsOpen() const
{
    QMutexLocker lock(&mutex_);
    return file_.isOpen();
}

QString WeatherLog::FilePath() const
{
    QMutexLocker lock(&mutex_);
    return file_.isOpen() ? file_.fileName() : QString();
}

// The next Write opens a file again and adds another title line.
void WeatherLog::Close()
{
    QMutexLocker lock(&mutex_);
    file_.close();
}

// Expects the caller to hold mutex_, as Write does, and file_ to be closed.
bool WeatherLog::Open(QString* error)
{
    const QDateTime now = clock_ ? clock_() : QDateTime::currentDateTime();
    // Looked up at each opening, so a log created before LogFolder was filled still finds it.
    const QString folder = folder_.isEmpty() ? LogFolder : folder_;
    if (folder.isEmpty()) {
        // No log folder yet: write nowhere rather than into the working folder.
        if (error)
            *error = QStringLiteral("Cannot open the weather log: no log folder");
        return false;
    }
    const QString path = QDir(folder).filePath(
        QStringLiteral("WeatherLog_") + now.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".csv"));
    file_.setFileName(path);
    // Append keeps the lines already written that day.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = QStringLiteral("Cannot open the weather log %1: %2").arg(path, file_.errorString());
        return false;
    }
    return true;
}

// False means only that the file could not be opened; failed writes return true and leave the
// error text untouched.
bool WeatherLog::Write(const TWeatherReading& reading, bool metric, bool withHeader, QString* error)
{
    QMutexLocker lock(&mutex_);
    if (!file_.isOpen()) {
        if (!Open(error))
            return false;
        const QDateTime now = clock_ ? clock_() : QDateTime::currentDateTime();
        // Only a new opening gets the title line; if writing it fails, this reading is skipped but
        // the file stays open.
        if (!WriteLine(file_, QStringLiteral("*** Weather Log generated by ") + ApplicationTitle +
                                  QStringLiteral(" on ") + now.toString(QStringLiteral("yyyy-MM-dd H:mm:ss")) +
                                  QStringLiteral(" ***")))
            return true;
    }
    if (withHeader && !WriteLine(file_, HeaderLine(reading)))
        return true;
    // A failed data line is dropped; the next reading writes again.
    WriteLine(file_, DataLine(reading, metric));
    // Hands the line to the system at once, so it can be read while the log stays open.
    file_.flush();
    return true;
}

WeatherLog& ProcessWeatherLog()
{
    // Created on the first call, thread-safely by the language rules.
    static WeatherLog log;
    return log;
}

bool WriteWeatherLog(const TSessionInfo& session, const TTrackData& track, bool withHeader, QString* error)
{
    return ProcessWeatherLog().Write(WeatherReadingOf(session, track), session.Metric, withHeader, error);
}

bool WriteWeatherLog(const TWeatherReading& reading, bool metric, bool withHeader, QString* error)
{
    return ProcessWeatherLog().Write(reading, metric, withHeader, error);
}
