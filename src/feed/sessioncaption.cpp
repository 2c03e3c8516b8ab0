#include "feed/sessioncaption.h"

#include "model/racemodel.h"
#include "shared/apppaths.h"

QString SessionWindowCaption(const TTrackData& track, const TSessionInfo& session, bool replaying)
{
    return (replaying ? QStringLiteral("[Replay] ") : QString()) + ApplicationTitle + QStringLiteral(" - Corvalo ") +
           track.Venue + QLatin1Char(' ') + session.RunName + QStringLiteral(" (") + session.SessionCode +
           QLatin1Char(')');
}
