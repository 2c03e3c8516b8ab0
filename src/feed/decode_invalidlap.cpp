#include "feed/decoders.h"

#include "feed/feedresult.h"
#include "model/racemodel.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sessionrows.h"

// $I: a lap of a car was invalidated. Fields: 1 marker ("N" invalidates), 3 session code, 4 car
// number (both as sent), 5 transponder, 6 elapsed time at the lap's end (both hexadecimal). The
// lap's SessionLog row, found by exactly these values, gets the status "Invalidated"; the race
// model is not touched. Anything that fails (an unreadable number, the database) changes nothing.
int32_t DecodeInvalidLap(FeedContext& context)
{
    const FeedFields& fields = context.Message;
    SqlTable* table = context.Database ? context.Database->SessionLogTable.get() : nullptr;
    if (!context.Model.DatabaseLoggingEnabled || fields[1] != "N" || !table || !table->isOpen())
        return FeedResult::NoMessage;
    try {
        SessionLogLap lap;
        lap.ElapsedTime = ParseFeedInt(fields[6], true);
        lap.TransponderID = ParseFeedInt(fields[5], true);
        lap.SessionCode = FeedText(fields[3]);
        lap.Number = FeedText(fields[4]);
        InvalidateSessionLogLap(*table, lap);
    } catch (const FeedConversionError&) {
        // an unreadable key finds no row
    } catch (const SqlError& failure) {
        context.Model.StatusLine += QStringLiteral(" SessionLog lap not invalidated: ") + failure.text();
    }
    return FeedResult::NoMessage;
}

// $N: the new leader. Accepted and read, but the leader comes from the completed laps.
int32_t DecodeNewLeader(FeedContext& /*context*/)
{
    return FeedResult::NoMessage;
}
