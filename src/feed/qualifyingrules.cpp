/*
 * Turns status, entry-code and result fields into the texts and orders of the race model. A status
 * field goes through QualifyingStatusCode; a number then updates the session and the car in
 * ApplyQualifyingStatus, while a text is stored as it came. PlaceQualifyingCar reads the position,
 * rank and lap count from the car's entry, so a caller must store these before calling it.
 * SetResultTexts likewise depends on the decimal settings already held by the model.
 */
#include "feed/qualifyingrules.h"

#include "feed/feedfields.h"
#include "model/racemodel.h"
#include "shared/gaptext.h"
#include "shared/timetext.h"

#include <algorithm>

namespace {

// Significant digits of a rewritten difference or gap; a time of more whole seconds than this is
// written in exponent form.
constexpr int ResultTextPrecision = 6;

QString LetterText(char letter)
{
    return QString(QLatin1Char(letter));
}

// A time text of the feed: written with "."; also read with the program's separator.
std::optional<double> ReadFeedTime(std::string_view text)
{
    const QString time = FeedText(text);
    // The point format is tried first because the feed writes it; the program's own separator is
    // the second chance.
    if (const std::optional<double> seconds = ReadTimeText(time, NumberFormat::Point()))
        return seconds;
    return ReadTimeText(time);
}

} // namespace

std::optional<int32_t> QualifyingStatusCode(std::string_view field, bool hex)
{
    // The length limit keeps longer texts from being tried as numbers. With hex, "64" gives code
    // 100, while "100" gives 256, which has no text of its own.
    if (field.empty() || field.size() > 4)
        return std::nullopt;
    try {
        return ParseFeedInt(field, hex);
    } catch (const FeedConversionError&) {
        // A conversion error here means that the field is a status text, so it must not reject the
        // message.
        return std::nullopt;
    }
}

QString QualifyingStatusText(int32_t code)
{
    switch (code) {
    case 100:
    case 200:
        return QStringLiteral("Qualifying");
    case 101:
        return QStringLiteral("Qualified - Fast 6");
    case 102:
        return QStringLiteral("Qualified - Top 12");
    case 103:
        return QStringLiteral("Qualified - Opening Day");
    case 104:
        return QStringLiteral("Qualified - Last Chance Qualifier");
    case 105:
        return QStringLiteral("Qualified - Special Session;//Qualifying");
    case 106:
        return QStringLiteral("Bumped");
    case 107:
        return QStringLiteral("Withdrawn - Top 6");
    case 108:
        return QStringLiteral("Failed - Opening Day");
    case 109:
        return QStringLiteral("Failed - Bump attempt Last Chance");
    case 110:
        return QStringLiteral("Withdrawn");
    case 111:
        return QStringLiteral("Waived Off");
    case 112:
        return QStringLiteral("No Attempt");
    case 113:
        return QStringLiteral("Withdrawn - Top 12");
    case 114:
        return QStringLiteral("Incomplete");
    case 115:
        return QStringLiteral("Retired Attempt");
    case 201:
        return QStringLiteral("Single Lap");
    case 202:
        return QStringLiteral("Two Lap");
    case 204:
        return QStringLiteral("Four Lap");
    case 300:
        return QStringLiteral("Round 1 / Group 1");
    case 301:
        return QStringLiteral("Round 1 / Group 2");
    case 302:
        return QStringLiteral("Round 2");
    case 303:
        return QStringLiteral("Round 3");
    default:
        // Keeps the number visible for a code without a text: 203 gives "UNKNOWN (203)".
        return QStringLiteral("UNKNOWN (") + QString::number(code) + QLatin1Char(')');
    }
}

void ApplyQualifyingStatus(RaceModel& model, int32_t competitorIndex, int32_t code)
{
    // The range takes in codes that have no text of their own: 150 gives two laps and "UNKNOWN
    // (150)". Codes 201 and 300 give one lap.
    const bool twoLapRun = (code >= 100 && code <= 199) || code == 202 || code == 204;
    model.CurrentSession.QualifyingLaps = twoLapRun ? 2 : 1;
    TCompetitorInfo& car = model.CompetitorList[competitorIndex];
    car.QStatus = QualifyingStatusText(code);
    // Other codes leave CurrentQualifier as it is, so it keeps naming the last car that received
    // 100 or 200.
    if (code == 100 || code == 200)
        model.CurrentQualifier = competitorIndex;
    else if (code == 115)
        car.Status = QStringLiteral("DQ");
}

int32_t ApplyQualifyingStatusField(RaceModel& model, int32_t competitorIndex, std::string_view field, bool hex,
                                   bool textStatus)
{
    // With textStatus the field is not parsed at all, so a text that looks like a number stays a
    // text. Since -1 marks a text, a field that parses to -1 is also stored as received.
    const int32_t code = textStatus ? -1 : QualifyingStatusCode(field, hex).value_or(-1);
    // A text changes just the car's QStatus; the session's QualifyingLaps and CurrentQualifier
    // stay as they were.
    if (code == -1)
        model.CompetitorList[competitorIndex].QStatus = FeedText(field);
    else
        ApplyQualifyingStatus(model, competitorIndex, code);
    return code;
}

QString EntryCodeTyre(char letter)
{
    switch (letter) {
    case 'B':
        return QStringLiteral("Bridgestone");
    case 'C':
        return QStringLiteral("Cooper Tire");
    case 'F':
        return QStringLiteral("Firestone");
    default:
        return LetterText(letter);
    }
}

QString EntryCodeEngine(char letter)
{
    switch (letter) {
    case 'C':
        return QStringLiteral("Chevy");
    case 'H':
        return QStringLiteral("Honda");
    case 'L':
        return QStringLiteral("Lotus");
    default:
        // EntryCodeMaker takes the empty text as the sign of an unknown letter, so this result
        // must stay empty.
        return QString();
    }
}

QString EntryCodeMaker(char letter)
{
    // Tested first because the engine letters do not include D. The others fall through to the
    // engine names: H gives "Honda", and X comes back as "X".
    if (letter == 'D')
        return QStringLiteral("Dallara");
    const QString engine = EntryCodeEngine(letter);
    return engine.isEmpty() ? LetterText(letter) : engine;
}

void SetResultTexts(const RaceModel& model, TCompetitorInfo& car, std::string_view difference, std::string_view gap,
                    bool rewrite)
{
    const TSessionInfo& session = model.CurrentSession;
    if (rewrite && model.ResultsDigits != session.TimeDigits && difference != "--.---") {
        const std::optional<double> differenceSeconds = ReadFeedTime(difference);
        const std::optional<double> gapSeconds = ReadFeedTime(gap);
        // Both texts are rewritten or neither is, so the pair does not end up with mixed decimals
        // from a half-done rewrite.
        if (differenceSeconds && gapSeconds) {
            // With 4 decimals in the results and 3 in the session, "0.1234" is written with 3;
            // with 3 and 4 it is also 3, so no digits are made up.
            const int decimals = std::min(model.ResultsDigits, session.TimeDigits);
            car.DiffText = FormatFixedPoint(*differenceSeconds, ResultTextPrecision, decimals);
            car.GapText = FormatFixedPoint(*gapSeconds, ResultTextPrecision, decimals);
            return;
        }
    }
    car.DiffText = FeedText(difference);
    car.GapText = FeedText(gap);
}

void PlaceQualifyingCar(RaceModel& model, int32_t competitorIndex)
{
    const TCompetitorInfo& car = model.CompetitorList.at(competitorIndex);
    // Both bounds are checked before the first order changes. Checking the rank later could throw
    // with the car already placed in MainOrder but missing from the other two.
    const int32_t position = CheckFeedBound(car.Position, FeedBound::Position);
    const int32_t rank = CheckFeedBound(car.QRank, FeedBound::Position);
    const int32_t laps = car.QualifyingLapCount;
    SetOrderingEntry(model.MainOrder, position, competitorIndex);
    SetOrderingEntry(model.RollingQualifyingOrder, rank, competitorIndex, laps);
    SetOrderingEntry(model.OverallRankOrder, rank, competitorIndex, laps);
}
