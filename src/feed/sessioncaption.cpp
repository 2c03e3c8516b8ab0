/*
 * Builds the live caption on top of the restored one, adding only the replay mark and a one-space
 * separator.
 */
#include "feed/sessioncaption.h"

#include "model/racemodel.h"
#include "shared/apppaths.h"

QString RestoredSessionCaption(const TTrackData& track, const TSessionInfo& session, const QString& separator)
{
    // No space follows "Corvalo" here: the separator must bring its own.
    return ApplicationTitle + QStringLiteral(" - Corvalo") + separator + track.Venue + QLatin1Char(' ') +
           session.RunName + QStringLiteral(" (") + session.SessionCode + QLatin1Char(')');
}

QString SessionWindowCaption(const TTrackData& track, const TSessionInfo& session, bool replaying)
{
    return (replaying ? QStringLiteral("[Replay] ") : QString()) +
           RestoredSessionCaption(track, session, QStringLiteral(" "));
}
