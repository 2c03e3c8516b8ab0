/*
 * Builds the library's exception from message and position, and raises the shared index error
 * without a position.
 */
#include "feed/json/jsonerror.h"

EJsonError::EJsonError(const QString& message, qint64 row, qint64 column)
    : std::runtime_error(message.toStdString()), FMessage(message), FRow(row), FColumn(column)
{
}

void RaiseJsonIndex(int index)
{
    throw EJsonError(QStringLiteral("Incorrect index ") + QString::number(index));
}
