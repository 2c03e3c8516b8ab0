#include "feed/decoders.h"

#include "feed/feedresult.h"
#include "model/competitorregistry.h"
#include "model/lapscans.h"
#include "model/racemodel.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sessionrows.h"

namespace {

const QString InvalidatedStatus = QStringLiteral("Invalidated");

// Field numbers of the lap-deletion message.
constexpr int CommandField = 1;
constexpr int DeletionSessionCodeField = 3;
constexpr int DeletionTransponderField = 4;
constexpr int DeletionNumberField = 6;
constexpr int LapField = 7;
constexpr int ElapsedField = 8;

int32_t HexField(const FeedFields& fields, int index)
{
    return ParseFeedInt(TrimFeedText(fields[index]), true);
}

// "I": the car's lap is marked invalidated in the race model; nothing is written to the database.
void InvalidateLap(RaceModel& model, const FeedFields& fields, std::string_view number)
{
    const int32_t transponder = HexField(fields, DeletionTransponderField);
    const int index = FindCompetitor(model, FeedText(number), false, transponder);
    if (index < 0)
        return;
    const int32_t lap = HexField(fields, LapField);
    HexField(fields, ElapsedField); // must be a number, although its value is not needed
    QList<TLapTimes>& laps = model.CompetitorList[index].LapTimes;
    if (lap >= 0 && lap < laps.size()) {
        laps[lap].Status = InvalidatedStatus;
        model.Changes.markCar(index, CarChangeLaps);
        ForgetLapScans(model, model.CompetitorList.at(index));
    }
}

// "D": the session-log rows of the lap (session code, car, lap and elapsed time) are marked
// "DELETED"; the race model is not changed. A database failure leaves a note and is not passed on.
void DeleteLap(FeedContext& context, std::string_view number)
{
    const FeedFields& fields = context.Message;
    const int32_t elapsed = HexField(fields, ElapsedField);
    const int32_t lap = HexField(fields, LapField);

    RaceModel& model = context.Model;
    SqlTable* table = context.Database ? context.Database->SessionLogTable.get() : nullptr;
    if (!model.DatabaseLoggingEnabled || !table || !table->isOpen())
        return;
    SessionLogLap deleted;
    deleted.SessionCode = FeedText(TrimFeedText(fields[DeletionSessionCodeField]));
    deleted.Number = FeedText(number);
    deleted.Lap = lap;
    deleted.ElapsedTime = elapsed;
    try {
        DeleteSessionLogLap(*table, deleted);
    } catch (const SqlError& failure) {
        model.StatusLine += QStringLiteral(" SessionLog lap not deleted: ") + failure.text();
    }
}

} // namespace

// $D: a correction of a lap delivered earlier. Fields (each trimmed): 1 command, 3 session code,
// 4 transponder (hexadecimal), 6 car number, 7 lap (hexadecimal), 8 elapsed time at the lap's end
// (hexadecimal). Command "I" invalidates the lap in the race model, "D" deletes it from the
// session log; other commands do nothing. An unreadable number goes on to the caller.
int32_t DecodeLapDeletion(FeedContext& context)
{
    const FeedFields& fields = context.Message;
    const std::string_view command = TrimFeedText(fields[CommandField]);
    if (command != "I" && command != "D")
        return FeedResult::None;
    const std::string_view number = CheckCarNumber(fields[DeletionNumberField]);
    if (command == "I")
        InvalidateLap(context.Model, fields, number);
    else
        DeleteLap(context, number);
    return FeedResult::None;
}
