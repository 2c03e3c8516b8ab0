#pragma once

#include <QString>
#include <stdexcept>

// The one error of the JSON library: every failed parse, lookup, conversion or file operation
// raises it. Parse errors carry the position ("Error at 2, 9: Digit expected") in their message
// and in Row and Column; other errors have 0 there.
class EJsonError : public std::runtime_error
{
public:
    explicit EJsonError(const QString& message, qint64 row = 0, qint64 column = 0);

    // The message as text (what() gives it as UTF-8).
    const QString& Message() const noexcept { return FMessage; }
    qint64 Row() const noexcept { return FRow; }
    qint64 Column() const noexcept { return FColumn; }

private:
    QString FMessage;
    qint64 FRow;
    qint64 FColumn;
};

// Raises "Incorrect index " and the index: the error of every indexed operation on an array or an
// object whose index is out of range.
[[noreturn]] void RaiseJsonIndex(int index);
