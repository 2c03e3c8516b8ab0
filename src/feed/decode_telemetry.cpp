#include "feed/decoders.h"

#include "feed/feedresult.h"
#include "feed/tallyrig.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "shared/rounding.h"

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr double TyreSpeed = 15.0; // mph: a car this fast is on track, even in the pit lane
constexpr size_t TyreLapDigits = 6;

// Splits a telemetry message into its items at every separator. An item that starts with a double
// quote runs to the closing quote, two quotes inside it standing for one (text after the closing
// quote up to the next separator still belongs to the item); a separator that ends the message
// adds an empty last item. Item 0 is the tag.
void SplitItems(std::string_view message, std::vector<std::string>& items)
{
    items.clear();
    size_t p = 0;
    const size_t n = message.size();
    while (p < n) {
        if (message[p] == '"') {
            std::string item;
            for (++p; p < n; ++p) {
                if (message[p] == '"') {
                    if (p + 1 < n && message[p + 1] == '"') {
                        item += '"';
                        ++p;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += message[p];
            }
            while (p < n && message[p] != FeedSeparator)
                item += message[p++];
            items.push_back(std::move(item));
        } else {
            const size_t start = p;
            while (p < n && message[p] != FeedSeparator)
                ++p;
            items.emplace_back(message.substr(start, p - start));
        }
        if (p < n && message[p] == FeedSeparator) {
            ++p;
            if (p == n)
                items.emplace_back();
        }
    }
}

// The four values applied: tyre text, push-to-pass time, push-to-pass count and push-to-pass in
// use. Where they sit depends on how many items the message has.
struct TelemetryValues
{
    std::string_view Tyre;
    std::string_view Time;
    std::string_view Count;
    std::string_view Active;
};

TelemetryValues PickValues(const std::vector<std::string>& items)
{
    const size_t count = items.size();
    size_t first = 0;
    if (count >= 37)
        first = 29;
    else if (count >= 22)
        first = 14;
    else if (count >= 6)
        first = 2;
    else
        return {};
    return {items[first], items[first + 1], items[first + 2], items[first + 3]};
}

// A count of one to four characters; nullopt for any other text and for one that is no number.
std::optional<double> ShortNumber(std::string_view text)
{
    if (text.empty() || text.size() > 4)
        return std::nullopt;
    return ParseFeedFraction(text);
}

bool RunsUnderFlag(const QString& trackStatus)
{
    if (trackStatus.isEmpty())
        return false;
    const QChar flag = trackStatus.front();
    return flag == QLatin1Char('G') || flag == QLatin1Char('R') || flag == QLatin1Char('U') || flag == QLatin1Char('Y');
}

// The compound and tyre lap of a tyre text: "AX7" is compound A on lap 7 of the tyre, "P12"
// compound P on lap 12. Returns false when the tyre lap is not a number; the compound is taken
// all the same.
bool TakeTyre(TCompetitorInfo& car, std::string_view tyre)
{
    std::string_view lap;
    if (const size_t x = tyre.find('X'); x != std::string_view::npos) {
        car.Tire = FeedText(tyre.substr(0, x));
        lap = tyre.substr(x + 1, TyreLapDigits);
    } else {
        car.Tire = FeedText(tyre.substr(0, 1));
        lap = tyre.substr(1, TyreLapDigits);
    }
    lap = TrimFeedText(lap);
    if (lap.empty())
        return true;
    try {
        car.TireChangeLap = ParseFeedInt(lap, false);
    } catch (const FeedConversionError&) {
        return false;
    }
    return true;
}

// Marks the section the car is in as one where push-to-pass was used.
void MarkPushToPassSection(TCompetitorInfo& car)
{
    const int32_t lap = car.CurrentLapIndex;
    const int32_t section = car.Telemetry.CurrentSection;
    if (lap < 0 || lap >= car.LapTimes.size() || section < 0 || section >= car.LapTimes.at(lap).Sections.size())
        return;
    if (!car.PushToPassActive &&
        (car.LapTimes.at(lap).Sections.at(section).PushToPassInSection || car.PushToPassSeconds <= 0))
        return;
    car.LapTimes[lap].Sections[section].PushToPassInSection = true;
}

} // namespace

// $P: a telemetry sample of one car, of which the tyre text, the push-to-pass time and count and
// whether push-to-pass is in use are applied (see PickValues for where they sit). Item 1 is the
// car number; a car that is not known is not created.
int32_t DecodeTelemetry(FeedContext& context)
{
    context.Tallyrig.TelemetrySeen = true;
    std::vector<std::string> items;
    items.reserve(64);
    SplitItems(context.Message.Message(), items);
    if (items.size() < 4)
        return FeedResult::Telemetry;
    RaceModel& model = context.Model;
    // An empty or unknown car number finds no car; telemetry never creates one.
    const int i = FindCompetitor(model, FeedText(items[1]), false);
    if (i < 0)
        return FeedResult::Telemetry;
    model.Changes.markCar(i, CarChangeStanding);
    TCompetitorInfo& car = model.CompetitorList[i];
    TTelemetryData& telemetry = car.Telemetry;
    const TelemetryValues values = PickValues(items);

    // Until the first sample gives one, the car's push-to-pass count is not known (negative), so
    // that the overall message keeps supplying it.
    if (telemetry.SampleTime <= 0)
        telemetry.PushToPassCount = -1;
    telemetry.SampleTime = context.Now();
    if (!values.Tyre.empty())
        telemetry.TireText = FeedText(values.Tyre);
    if (const std::optional<double> time = ShortNumber(values.Time))
        telemetry.PushToPassTime = *time;
    if (const std::optional<double> count = ShortNumber(values.Count))
        telemetry.PushToPassCount = *count;
    telemetry.PushToPassOn = values.Active == "1";

    bool tyreLapRead = true;
    const TSessionInfo& session = model.CurrentSession;
    if (session.Series == QLatin1String("INDY") && RunsUnderFlag(session.TrackStatus) && !values.Tyre.empty() &&
        (car.Status == QLatin1String("Active") || telemetry.Speed > TyreSpeed))
        tyreLapRead = TakeTyre(car, values.Tyre);

    // A negative count means the telemetry has not given one yet.
    if (telemetry.PushToPassCount >= 0) {
        car.PushToPass = RoundToInt(telemetry.PushToPassCount);
        car.PushToPassSeconds = RoundToInt(telemetry.PushToPassTime);
        car.PushToPassActive = telemetry.PushToPassOn;
    }
    MarkPushToPassSection(car);

    if (!tyreLapRead)
        throw FeedConversionError("tyre lap of '" + std::string(values.Tyre) + "' is not a number");
    return FeedResult::Telemetry;
}
