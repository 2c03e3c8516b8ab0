/*
 * Builds the caption that shows how far a car-by-car command has come.
 */
#include "shared/progresscaption.h"

#include "shared/numberformat.h"

QString CarProgressCaption(const QString& action, const QString& number, qsizetype done, qsizetype count)
{
    // An empty list gives 0.0 instead of a division by zero.
    QString percent = QString::number(count > 0 ? double(done) * 100.0 / double(count) : 0.0, 'f', 1);
    percent.replace(QLatin1Char('.'), ProgramNumberFormat().decimalSeparator);
    return action + QStringLiteral(" for Car #") + number + QStringLiteral(" (") + percent + QStringLiteral("%)");
}
