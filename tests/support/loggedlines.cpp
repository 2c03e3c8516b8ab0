/*
 * Swaps Qt's message handler for one that appends to a static list, cleared at each construction,
 * and puts the earlier handler back on destruction.
 */
#include "support/loggedlines.h"

namespace {

QStringList& CollectedLines()
{
    static QStringList lines;
    return lines;
}

void CollectLine(QtMsgType, const QMessageLogContext&, const QString& text)
{
    CollectedLines().append(text);
}

} // namespace

ScopedLoggedLines::ScopedLoggedLines()
{
    CollectedLines().clear();
    previous_ = qInstallMessageHandler(CollectLine);
}

ScopedLoggedLines::~ScopedLoggedLines()
{
    qInstallMessageHandler(previous_);
}

const QStringList& ScopedLoggedLines::Lines() const
{
    return CollectedLines();
}
