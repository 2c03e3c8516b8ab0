/*
 * Finds pit-lane announcements in race-control texts. NotePitState does not check the kind of
 * message itself, so a caller must ask IsRaceControlKind first.
 */
#include "feed/racecontroltext.h"

#include "feed/feedfields.h"
#include "model/sessionrecords.h"

bool IsRaceControlKind(std::string_view letter)
{
    letter = TrimFeedText(letter);
    return letter == "N" || letter == "U";
}

void NotePitState(TSessionInfo& session, const QString& text)
{
    if (text.contains(QLatin1String("PITS ARE OPEN"), Qt::CaseInsensitive))
        session.PitState = u'O';
    else if (text.contains(QLatin1String("PITS ARE CLOSED"), Qt::CaseInsensitive))
        session.PitState = u'C';
}
