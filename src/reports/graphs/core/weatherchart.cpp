#include "reports/graphs/core/weatherchart.h"

#include "model/racemodel.h"
#include "reports/graphs/core/seriesstyle.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "shared/rounding.h"
#include "shared/timetext.h"

#include <algorithm>
#include <cmath>

namespace {

struct WeatherChannelInfo
{
    const char* Item;
    const char* Title;
    const char* AxisText; // appended to the axis title
    bool RightAxis;
    double Scale;
};

constexpr std::array<WeatherChannelInfo, kWeatherChannels> kWeatherChannelInfo = {{
    {"mnuAmbientTemp", "Ambient Temp", " (Ambient Temperature)", false, 1},
    {"mnuTrackTemp", "Track Temp", " (Track Temperature)", false, 1},
    {"mnuPressure", "Barometric Pressure", " (Atmospheric Pressure)", true, 1},
    {"mnuWindSpeed", "Wind Speed", " (Wind Speed)", true, 1},
    {"mnuHumidity", "Humidity", " (Humidity %)", true, 100},
}};

bool ChannelChecked(const ChartMenu& menu, const WeatherChannelInfo& channel)
{
    return menu.On(QLatin1String(channel.Item));
}

void AppendAxisText(QString& title, const char* text)
{
    const QLatin1String appended(text);
    if (title.contains(appended.mid(1)))
        return;
    title = (title + appended).trimmed();
}

// The clock text of a date-time (FormatClockTime). A weather table holds a reading every few
// seconds and is drawn again every 30 s: the text of each second of the day is made once and
// shared by every row, channel and refresh that shows it (per thread; charts are built on one).
QString WeatherClockLabel(double dateTime)
{
    constexpr int64_t kMsPerDay = 86400000;
    const int64_t second = RoundToInt64(std::fabs(dateTime) * double(kMsPerDay)) % kMsPerDay / 1000;
    thread_local std::vector<QString> texts;
    if (texts.empty())
        texts.resize(kMsPerDay / 1000);
    QString& text = texts[size_t(second)];
    if (text.isNull())
        text = FormatClockTime(dateTime);
    return text;
}

// Where the rows stand on the chart, with their labels: every row at its full date-time on the
// "Weather" chart; over another chart only the rows of `date` (the viewed session's date, 0 for
// none) and those without a date, at their time of day.
struct PlacedRow
{
    size_t Row = 0;
    double X = 0;
    QString Label;
};

std::vector<PlacedRow> PlaceWeatherRows(const std::vector<WeatherRow>& rows, bool overlay, double date)
{
    std::vector<PlacedRow> placed;
    placed.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        double x = rows[i].TimeOfDay;
        if (!std::isfinite(x))
            continue; // a damaged row: it has no place on the chart
        const double day = std::floor(x);
        if (overlay && day >= 1) {
            if (day != date)
                continue;
            x -= day;
        }
        placed.push_back({i, x, WeatherClockLabel(rows[i].TimeOfDay)});
    }
    return placed;
}

constexpr const char* kWeatherColumns = "SELECT IDX, TOD, AmbientTemp, TrackTemp, Pressure, WindSpeed, Humidity FROM ";

void ReadWeatherRow(const SqlStatement& q, WeatherRow& row)
{
    row.Id = q.int64(0);
    row.TimeOfDay = q.real(1);
    for (size_t c = 0; c < kWeatherChannels; ++c)
        row.Values[c] = q.real(int(c) + 2);
}

} // namespace

std::optional<std::vector<WeatherRow>> ReadWeatherRows(SessionDatabase* db)
{
    const SqlTable* table = db ? db->WeatherTable.get() : nullptr;
    if (!table || !db->Weather.isOpen())
        return std::nullopt;
    try {
        SqlStatement& q = db->Weather.cached(kWeatherColumns + QuoteSqlName(table->tableName()).toUtf8() +
                                             " ORDER BY TOD");
        std::vector<WeatherRow> rows;
        while (q.step())
            ReadWeatherRow(q, rows.emplace_back());
        return rows;
    } catch (const SqlError&) {
        // A weather table that cannot be read is no weather database: the channels draw nothing.
        return std::nullopt;
    }
}

const std::vector<WeatherRow>* WeatherRowCache::Read(SessionDatabase* db)
{
    const SqlTable* table = db ? db->WeatherTable.get() : nullptr;
    if (!table || !db->Weather.isOpen()) {
        valid_ = false;
        return nullptr;
    }
    const bool same = valid_ && connection_ == &db->Weather && generation_ == db->Weather.generation() &&
                      table_ == table->tableName();
    try {
        if (same && ReadAdded(*db))
            return &rows_;
    } catch (const SqlError&) {
        // read again whole below
    }
    std::optional<std::vector<WeatherRow>> rows = ReadWeatherRows(db);
    valid_ = rows.has_value();
    if (!valid_)
        return nullptr;
    rows_ = std::move(*rows);
    connection_ = &db->Weather;
    generation_ = db->Weather.generation();
    table_ = table->tableName();
    Stamp(*db);
    return &rows_;
}

void WeatherRowCache::Stamp(SessionDatabase& db)
{
    changes_ = db.Weather.totalChanges();
    external_ = db.Weather.externalDataVersion();
    lastId_ = 0;
    for (const WeatherRow& row : rows_)
        lastId_ = std::max(lastId_, row.Id);
}

bool WeatherRowCache::ReadAdded(SessionDatabase& db)
{
    SqlDatabase& weather = db.Weather;
    if (weather.externalDataVersion() != external_)
        return false;
    const int64_t changes = weather.totalChanges();
    if (changes == changes_)
        return true;
    SqlStatement& q = weather.cached(kWeatherColumns + QuoteSqlName(table_).toUtf8() + " WHERE IDX > ? ORDER BY IDX");
    q.bindInt64(1, lastId_);
    const size_t old = rows_.size();
    while (q.step())
        ReadWeatherRow(q, rows_.emplace_back());
    if (changes - changes_ != int64_t(rows_.size() - old)) {
        rows_.resize(old);
        return false; // rows were taken away or changed as well
    }
    // Rows of one time keep the order they were added in, as the TOD index gives them.
    const auto before = [](const WeatherRow& a, const WeatherRow& b) {
        return a.TimeOfDay < b.TimeOfDay || (a.TimeOfDay == b.TimeOfDay && a.Id < b.Id);
    };
    const auto added = rows_.begin() + std::ptrdiff_t(old);
    if (!std::is_sorted(added, rows_.end(), before))
        std::sort(added, rows_.end(), before);
    if (old > 0 && added != rows_.end() && before(*added, *(added - 1)))
        std::inplace_merge(rows_.begin(), added, rows_.end(), before);
    Stamp(db);
    return true;
}

void AppendWeatherAxisTitles(const ChartMenu& menu, ChartPlan& plan)
{
    for (size_t c = 0; c < kWeatherChannels; ++c) {
        const WeatherChannelInfo& channel = kWeatherChannelInfo[c];
        if (!ChannelChecked(menu, channel))
            continue;
        AppendAxisText(channel.RightAxis ? plan.Right.Title : plan.Left.Title, channel.AxisText);
        if (WeatherChannel(c) == WeatherChannel::TrackTemp)
            plan.Right.Title = QStringLiteral("Weather");
    }
}

void AddWeatherChannelSeries(const ChartBuildInput& input, std::vector<ChartSeries>& out, WeatherRowCache& cache)
{
    const ChartMenu& menu = input.Menu;
    const bool any = std::any_of(kWeatherChannelInfo.begin(), kWeatherChannelInfo.end(),
                                 [&menu](const WeatherChannelInfo& channel) { return ChannelChecked(menu, channel); });
    if (!any)
        return;
    const std::vector<WeatherRow>* rows = cache.Read(input.Model.Database);
    if (!rows)
        return;
    const double sessionTime = input.Model.ViewSession.TimeOfDay;
    const std::vector<PlacedRow> placed = PlaceWeatherRows(
        *rows, !menu.On(QStringLiteral("mnuWeather")), sessionTime >= 1 ? std::floor(sessionTime) : 0);
    const GraphWindowState& state = input.State;
    const QList<int32_t>& colours = input.Model.CarColourTable;
    for (size_t c = 0; c < kWeatherChannels; ++c) {
        const WeatherChannelInfo& channel = kWeatherChannelInfo[c];
        if (!ChannelChecked(menu, channel))
            continue;
        const qsizetype index = qsizetype(out.size());
        ChartSeries& series = out.emplace_back();
        series.Title = QLatin1String(channel.Title);
        series.Kind = SeriesKind::Line;
        series.RightAxis = channel.RightAxis;
        series.LineWidth = state.GraphLineWidth;
        series.PointSize = state.GraphPointSize;
        series.Transparent = state.GraphLineWidth <= 0;
        series.Shape = PointShape::None;
        // The weather lines take the colour table's entries by their place in the chart.
        if (!colours.isEmpty())
            series.Colour = colours.at(index % colours.size());
        series.Points.reserve(placed.size());
        for (const PlacedRow& row : placed)
            series.Points.push_back({row.X, (*rows)[row.Row].Values[c] * channel.Scale, row.Label, -1});
    }
}
