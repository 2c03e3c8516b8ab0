#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects the lines the program logs (qDebug, qWarning, ...) for the life of the object, instead
// of printing them. One at a time.
class ScopedLoggedLines
{
public:
    ScopedLoggedLines();
    ~ScopedLoggedLines();
    ScopedLoggedLines(const ScopedLoggedLines&) = delete;
    ScopedLoggedLines& operator=(const ScopedLoggedLines&) = delete;

    const QStringList& Lines() const;

private:
    QtMessageHandler previous_;
};
