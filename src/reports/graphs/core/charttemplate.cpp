/*
 * Turns a chart plan into line-based UTF-8 text and back again. The writer emits a header, four
 * title lines, then each series followed by its points; the reader walks the same layout and gives
 * up without a plan at the first line that does not fit. Both directions share the header and
 * title tables, but the order of the fields is spelled out in each, so a change to it must be made
 * in both.
 */
#include "reports/graphs/core/charttemplate.h"

#include <QList>

#include <cmath>

namespace {

constexpr char kTemplateHeader[] = "CorvaloChart 1";
const char* const kTemplateTitles[] = {"Title=", "SubTitle=", "LeftTitle=", "BottomTitle="};

// Each break becomes one blank, so a CR LF pair leaves two. A break left in a title or label would
// be read back as a separate line of the format.
QString OnOneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

std::optional<double> TemplateNumber(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

std::optional<int> TemplateInteger(const QString& text, int low, int high)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value >= low && value <= high ? std::optional<int>(value) : std::nullopt;
}

} // namespace

QString ChartTemplateFileName()
{
    return QStringLiteral("PopUpGraph.tee");
}

QByteArray WriteChartTemplate(const ChartPlan& plan)
{
    QString text = QString::fromLatin1(kTemplateHeader) + QLatin1Char('\n');
    const QString titles[] = {plan.Title, plan.SubTitle, plan.Left.Title, plan.Bottom.Title};
    for (size_t i = 0; i < std::size(titles); ++i)
        text += QString::fromLatin1(kTemplateTitles[i]) + OnOneLine(titles[i]) + QLatin1Char('\n');
    for (const ChartSeries& series : plan.Series) {
        // The title is filled in last: arg() replaces the lowest place marker left, so a title
        // containing "%1" would otherwise catch the next value.
        text += QStringLiteral("Series=%1;%2;%3;%4;%5;%6\n")
                    .arg(int(series.Kind))
                    .arg(series.Colour)
                    .arg(series.LineWidth)
                    .arg(series.PointSize)
                    .arg(series.RightAxis ? 1 : 0)
                    .arg(OnOneLine(series.Title));
        // Seventeen significant digits are enough to give the same double back when the text is
        // read.
        for (const ChartPoint& point : series.Points)
            text += QStringLiteral("Point=%1;%2;%3;%4\n")
                        .arg(QString::number(point.X, 'g', 17), QString::number(point.Y, 'g', 17))
                        .arg(point.Colour)
                        .arg(OnOneLine(point.Label));
    }
    return text.toUtf8();
}

std::optional<ChartPlan> ReadChartTemplate(const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes);
    // fromUtf8 does not fail on bad bytes but puts replacement characters in their place, so
    // encoding again and comparing is what reveals them.
    if (text.toUtf8() != bytes)
        return std::nullopt; // not UTF-8
    QStringList lines = text.split(QLatin1Char('\n'));
    // The writer ends its last line with a break too, which leaves one empty entry after the
    // split. Just that one is dropped; a further blank line is rejected below.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() < 5 || lines.first() != QLatin1String(kTemplateHeader))
        return std::nullopt;
    ChartPlan plan;
    QString* titles[] = {&plan.Title, &plan.SubTitle, &plan.Left.Title, &plan.Bottom.Title};
    for (size_t i = 0; i < std::size(titles); ++i) {
        const QString& line = lines.at(qsizetype(i) + 1);
        if (!line.startsWith(QLatin1String(kTemplateTitles[i])))
            return std::nullopt;
        *titles[i] = line.mid(qsizetype(qstrlen(kTemplateTitles[i])));
    }
    for (qsizetype i = 5; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (line.startsWith(QLatin1String("Series="))) {
            const QStringList fields = line.mid(7).split(QLatin1Char(';'));
            if (fields.size() < 6)
                return std::nullopt;
            const std::optional<int> kind = TemplateInteger(fields.at(0), 0, 2);
            const std::optional<int> colour = TemplateInteger(fields.at(1), -1, 0x7fffffff);
            const std::optional<int> width = TemplateInteger(fields.at(2), 0, 100);
            const std::optional<int> size = TemplateInteger(fields.at(3), 0, 100);
            const std::optional<int> right = TemplateInteger(fields.at(4), 0, 1);
            if (!kind || !colour || !width || !size || !right)
                return std::nullopt;
            ChartSeries series;
            series.Kind = SeriesKind(*kind);
            series.Colour = *colour;
            series.LineWidth = *width;
            series.PointSize = *size;
            series.RightAxis = *right == 1;
            // The title may have been split at its own semicolons: "0;255;1;2;0;A;B" gives seven
            // fields, and joining from the sixth on restores "A;B".
            series.Title = QStringList(fields.mid(5)).join(QLatin1Char(';'));
            plan.Series.push_back(std::move(series));
        } else if (line.startsWith(QLatin1String("Point="))) {
            const QStringList fields = line.mid(6).split(QLatin1Char(';'));
            if (plan.Series.empty() || fields.size() < 4)
                return std::nullopt;
            const std::optional<double> x = TemplateNumber(fields.at(0));
            const std::optional<double> y = TemplateNumber(fields.at(1));
            const std::optional<int> colour = TemplateInteger(fields.at(2), -1, 0x7fffffff);
            if (!x || !y || !colour)
                return std::nullopt;
            plan.Series.back().Points.push_back({*x, *y, QStringList(fields.mid(3)).join(QLatin1Char(';')), *colour});
        } else {
            return std::nullopt;
        }
    }
    return plan;
}
