#pragma once

// Rules that the qualifying message ($Q) and the overall message ($O) share: the qualifying
// status codes, the letters of a car's entry code, the difference and gap texts, and the three
// orders a car is put into.

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

class RaceModel;
struct TCompetitorInfo;

// The qualifying lap times a car's entry holds: the warm-up lap and four timed laps.
constexpr int QualifyingLapEntries = 5;

// The status code a status field holds: the field read as a number (hexadecimal with `hex`, as
// the version rule says) when it has one to four characters; nullopt for an empty or longer field
// and for one that is not a number. Such a field is a status text.
std::optional<int32_t> QualifyingStatusCode(std::string_view field, bool hex);

// The status text of a code ("Qualifying", "Single Lap", ...; "UNKNOWN (<code>)" for any other).
QString QualifyingStatusText(int32_t code);

// Applies a status code to car `competitorIndex`: the session's QualifyingLaps (2 for the codes
// 100 to 199, 202 and 204, else 1), the car's QStatus, CurrentQualifier for the codes 100 and 200,
// and Status "DQ" for 115 (a retired attempt).
void ApplyQualifyingStatus(RaceModel& model, int32_t competitorIndex, int32_t code);

// Applies a status field to car `competitorIndex`: a code (QualifyingStatusCode) through
// ApplyQualifyingStatus, or, for a text, a code of -1 and with `textStatus` (the layout says the
// field is a text), the field as received into QStatus. Returns the code applied, -1 for a text.
int32_t ApplyQualifyingStatusField(RaceModel& model, int32_t competitorIndex, std::string_view field, bool hex,
                                   bool textStatus);

// The letters of an entry code: the tyre make (or the letter itself), the engine make (empty for
// a letter it does not know) and the chassis or aero make (or the letter itself).
QString EntryCodeTyre(char letter);
QString EntryCodeEngine(char letter);
QString EntryCodeMaker(char letter);

// The difference and gap texts of a result message. With `rewrite`, while the results' decimals
// (ResultsDigits) differ from the session's (TimeDigits) and the difference is not "--.---",
// both are written anew as seconds in fixed point with the smaller number of decimals; when
// either cannot be read as a time, or otherwise, they are kept as received.
void SetResultTexts(const RaceModel& model, TCompetitorInfo& car, std::string_view difference, std::string_view gap,
                    bool rewrite = true);

// Puts car `competitorIndex` at its Position of MainOrder and at its QRank of
// RollingQualifyingOrder and OverallRankOrder (with QualifyingLapCount as the entry's value),
// lengthening them as needed; a place of 0 is left out. A Position or QRank outside the feed's
// bounds rule throws FeedRejected before any order is touched.
void PlaceQualifyingCar(RaceModel& model, int32_t competitorIndex);
