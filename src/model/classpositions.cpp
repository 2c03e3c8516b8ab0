#include "model/classpositions.h"

#include "model/classes.h"
#include "model/competitorregistry.h"
#include "model/rankrules.h"
#include "shared/asciitext.h"
#include "shared/gaptext.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <vector>

namespace {

const TCompetitorInfo kNoCar{};

// Decimals of the difference and gap texts.
int TextDecimals(const RaceModel& model)
{
    return std::min(model.ViewSession.TimeDigits, model.ResultsDigits);
}

using Form = ClassTextRecipe::Form;

// A text of a number of laps in the given form.
ClassTextRecipe LapsRecipe(Form form, int64_t laps)
{
    ClassTextRecipe recipe;
    recipe.form = form;
    recipe.value = laps;
    return recipe;
}

// A text of a time in the given form, with `decimals` fraction digits.
ClassTextRecipe TimeRecipe(Form form, int64_t timeUnits, int32_t divisor, int decimals, bool showMinutes,
                           QChar separator)
{
    ClassTextRecipe recipe;
    recipe.form = form;
    recipe.value = timeUnits;
    recipe.divisor = divisor;
    recipe.decimals = decimals;
    recipe.showMinutes = showMinutes;
    recipe.separator = separator;
    return recipe;
}

// What the class texts of the viewed cars are made from, read once for all the cars of a pass:
// the viewed cars, running order and class table, and how their time texts are written.
struct ClassView
{
    explicit ClassView(RaceModel& model)
        : model(model), cars(model.ViewCompetitors()), order(model.ViewOrder()), classes(ViewClassTable(model)),
          race(IsRaceRunType(model.ViewSession)), divisor(model.ViewSession.TimeDivisor), decimals(TextDecimals(model)),
          showMinutes(model.ShowMinutes), separator(ProgramNumberFormat().decimalSeparator)
    {
    }

    // A time text as the ShowMinutes option says.
    ClassTextRecipe TimeText(Form form, int64_t timeUnits) const
    {
        return TimeRecipe(form, timeUnits, divisor, decimals, showMinutes, separator);
    }

    // The short clock form, whatever ShowMinutes says.
    ClassTextRecipe ClockText(Form form, int64_t timeUnits) const
    {
        return TimeRecipe(form, timeUnits, divisor, decimals, true, separator);
    }

    RaceModel& model;
    ArrayOfCompetitors& cars;
    const TArrayOfScoreboard& order;
    ArrayOfLeaders& classes;
    bool race;
    int32_t divisor;
    int decimals;
    bool showMinutes;
    QChar separator;
};

// Appends a whole number in decimal, with a "-" when it is below 0 (as QString::number writes it).
void AppendWholeNumber(QString& text, int64_t value)
{
    char16_t digits[20];
    int count = 0;
    uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    do {
        digits[19 - count++] = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (value < 0)
        text += QLatin1Char('-');
    text.append(reinterpret_cast<const QChar*>(digits + 20 - count), count);
}

// The text a recipe gives, made in one block: its sign or bracket, figure and closing character.
QString Render(const ClassTextRecipe& recipe)
{
    QString text;
    if (recipe.form == Form::None)
        return text;
    text.reserve(32);
    const auto time = [&] {
        NumberFormat format;
        format.decimalSeparator = recipe.separator;
        AppendGapTimeText(text, recipe.value, recipe.divisor, recipe.decimals, recipe.showMinutes, format);
    };
    switch (recipe.form) {
    case Form::None:
        break;
    case Form::Laps:
        AppendWholeNumber(text, recipe.value);
        text += QLatin1Char('L');
        break;
    case Form::MinusLaps:
        text += QLatin1Char('-');
        AppendWholeNumber(text, recipe.value);
        text += QLatin1Char('L');
        break;
    case Form::PlusTime:
        text += QLatin1Char('+');
        time();
        break;
    case Form::MinusTime:
        text += QLatin1Char('-');
        time();
        break;
    case Form::Time:
        time();
        break;
    case Form::BracketLaps:
        text += QLatin1Char('<');
        AppendWholeNumber(text, recipe.value);
        text += QLatin1Char('>');
        break;
    case Form::BracketTime:
        text += QLatin1Char('<');
        time();
        text += QLatin1Char('>');
        break;
    }
    return text;
}

// Formats the text `recipe` gives into `text`, and keeps it as the last one.
void RenderText(QString& text, const ClassTextRecipe& recipe, QString& lastText, ClassTextRecipe& lastRecipe)
{
    text = Render(recipe);
    lastText = text;
    lastRecipe = recipe;
}

// Writes the text `recipe` gives into `text`, unless it holds that text already: the text it was
// given last time from an equal recipe (the same storage, so unchanged since). Asked twice for every
// car after every completed lap, mostly of an unchanged text: the comparison is made in place.
inline void WriteText(QString& text, const ClassTextRecipe& recipe, QString& lastText, ClassTextRecipe& lastRecipe)
{
    if (recipe == lastRecipe && recipe.form != Form::None && !lastText.isEmpty() &&
        text.constData() == lastText.constData() && text.size() == lastText.size())
        return;
    RenderText(text, recipe, lastText, lastRecipe);
}

bool IsCarIndex(const ArrayOfCompetitors& cars, int32_t index)
{
    return index >= 0 && index < cars.size();
}

void ImproveClassBest(TClassLeader& leader, const TCompetitorInfo& car)
{
    ImproveClassBestTime(leader, car.FastTime);
}

// The leader of the car's class: the class's LeaderIndex when it is a car of that class, else the
// first car of the class in the running order (recorded as the class's leader). Null when none.
inline const TCompetitorInfo* ClassLeaderOf(ClassView& view, const TCompetitorInfo& car)
{
    const ArrayOfCompetitors& cars = view.cars;
    const TArrayOfScoreboard& order = view.order;
    ArrayOfLeaders& classes = view.classes;
    const int32_t x = car.ClassIndex;
    if (x >= 0 && x < classes.size()) {
        const int32_t leader = classes.at(x).LeaderIndex;
        if (IsCarIndex(cars, leader) && cars.at(leader).ClassIndex == x)
            return &cars.at(leader);
    }
    for (qsizetype slot = 1; slot < order.size(); ++slot) {
        const int32_t c = order.at(slot).CompetitorIndex;
        if (!IsCarIndex(cars, c) || cars.at(c).ClassIndex != x)
            continue;
        if (x >= 0 && x <= kMaxTableIndex) {
            if (classes.size() <= x) {
                TClassLeader added;
                added.LeaderIndex = -1;
                added.BestSections.Sections.resize(view.model.TrackModel.Sections.size());
                classes.resize(x + 1, added);
            }
            classes[x].LeaderIndex = c;
        }
        return &cars.at(c);
    }
    return nullptr;
}

// The first car of the same class ahead of the car in the running order; null when none.
const TCompetitorInfo* ClassCarAhead(const ClassView& view, const TCompetitorInfo& car)
{
    const ArrayOfCompetitors& cars = view.cars;
    const TArrayOfScoreboard& order = view.order;
    for (qsizetype slot = std::min<qsizetype>(car.Position, order.size()) - 1; slot >= 1; --slot) {
        const int32_t c = order.at(slot).CompetitorIndex;
        if (IsCarIndex(cars, c) && cars.at(c).ClassIndex == car.ClassIndex)
            return &cars.at(c);
    }
    return nullptr;
}

bool IsGtaClassName(const QString& name)
{
    return IsAsciiText(name, "GTA");
}

// A car's class name as last looked at, held, and whether it is "GTA": while the car holds the
// same storage its characters are those (a change detaches them) and are not read again.
struct KeptClassName
{
    QString name;
    bool gta = false;
};

// Whether the car's class name is "GTA", asked for every car after every completed lap: answered
// from `kept` while the car still holds the name looked at last time (IsGtaClassName otherwise).
// The characters of each car's name lie apart from its record and from each other's.
bool IsGtaClassName(const QString& name, KeptClassName& kept)
{
    if (name.constData() != kept.name.constData() || name.size() != kept.name.size()) {
        kept.name = name;
        kept.gta = IsGtaClassName(name);
    }
    Q_ASSERT(kept.gta == IsGtaClassName(name));
    return kept.gta;
}

// The class names kept per car of the list (by index) on this thread.
std::vector<KeptClassName>& KeptClassNamesOfThread(qsizetype count)
{
    thread_local std::vector<KeptClassName> kept;
    if (kept.size() < size_t(count))
        kept.resize(size_t(count));
    return kept;
}

// Counts a car of class `x` in its class and, for a "GTA" car, among the "GT" cars as well.
template <class Counts> void CountInClass(Counts& counts, const ArrayOfLeaders& classes, int32_t x, bool gta)
{
    counts[x] += 1;
    if (gta) {
        const int gt = FindClassIn(classes, QStringLiteral("GT"));
        if (gt >= 0 && gt < counts.size())
            counts[gt] += 1;
    }
}

// The difference of the car to its class leader `found` (ClassLeaderOf; null when none).
ClassTextRecipe ClassDiffRecipe(ClassView& view, TCompetitorInfo& car, const TCompetitorInfo* found)
{
    const TCompetitorInfo& leader = found ? *found : kNoCar;
    if (!view.race) {
        car.ClassDiffInLaps = 0;
        car.ClassDiff = static_cast<int32_t>(car.FastTime - leader.FastTime);
        if (car.ClassDiff > 0)
            return view.ClockText(Form::PlusTime, car.ClassDiff);
        return view.ClockText(Form::Time, leader.FastTime);
    }

    const int32_t x = car.ClassIndex;
    const bool validClass = x >= 0 && x < view.classes.size();
    if (!validClass || car.Laps == leader.Laps) {
        car.ClassDiffInLaps = 0;
    } else {
        const int32_t line = car.Telemetry.CurrentTimeLine;
        const int32_t leaderLine = leader.Telemetry.CurrentTimeLine;
        const bool behindWithinLap =
            line < leaderLine || (line == leaderLine && car.SectionEntryElapsed >= leader.SectionEntryElapsed);
        if (car.Laps < leader.Laps && behindWithinLap)
            car.ClassDiffInLaps = leader.Laps - car.Laps;
        else
            car.ClassDiffInLaps = std::max(leader.Laps - car.Laps - 1, 0);
    }
    if (leader.ElapsedTime > car.ElapsedTime) {
        car.ClassDiff = static_cast<int32_t>(car.ElapsedTime + leader.LastLapTime - leader.ElapsedTime);
        if (leader.Laps - car.Laps >= 2)
            return LapsRecipe(Form::Laps, car.ClassDiffInLaps);
        return view.TimeText(Form::PlusTime, car.ClassDiff);
    }
    car.ClassDiff = static_cast<int32_t>(car.ElapsedTime - leader.ElapsedTime);
    if (leader.Laps > car.Laps)
        return LapsRecipe(Form::MinusLaps, car.ClassDiffInLaps);
    return view.TimeText(Form::MinusTime, car.ClassDiff);
}

inline ClassTextRecipe ClassGapRecipe(const ClassView& view, TCompetitorInfo& car, const TCompetitorInfo* ahead)
{
    if (!view.race) {
        car.ClassGapInLaps = 0;
        if (ahead)
            car.ClassGap = static_cast<int32_t>(car.FastTime - ahead->FastTime);
        if (car.Position != 1 && ahead && ahead->FastTime != 0)
            return view.ClockText(Form::PlusTime, car.FastTime - ahead->FastTime);
        return view.ClockText(Form::Time, car.FastTime);
    }
    if (car.Position == 1 || !ahead)
        return LapsRecipe(Form::BracketLaps, car.Laps);
    // The laps shown are -(ClassGapInLaps + 1) in both cases below.
    if (car.ElapsedTime < ahead->ElapsedTime) {
        car.ClassGapInLaps = ahead->Laps - car.Laps - 1;
        car.ClassGap = static_cast<int32_t>(car.ElapsedTime + ahead->LastLapTime - ahead->ElapsedTime);
        if (ahead->Laps <= car.Laps)
            return view.TimeText(Form::PlusTime, car.ClassGap);
        return LapsRecipe(Form::Laps, car.Laps - ahead->Laps);
    }
    car.ClassGapInLaps = ahead->Laps - car.Laps;
    car.ClassGap = static_cast<int32_t>(car.ElapsedTime - ahead->ElapsedTime);
    if (ahead->Laps - car.Laps < 2)
        return view.TimeText(Form::PlusTime, car.ClassGap);
    return LapsRecipe(Form::Laps, car.Laps - ahead->Laps - 1);
}

} // namespace

void ImproveClassBestTime(TClassLeader& leader, int64_t fastTime)
{
    if (fastTime >= 1 && (leader.BestTime == 0 || leader.BestTime > fastTime))
        leader.BestTime = static_cast<int32_t>(fastTime);
}

ArrayOfLeaders& ViewClassTable(RaceModel& model)
{
    return model.viewSource() == ViewSource::Replay ? model.ReplayState.ClassTable : model.ClassTable;
}

const ArrayOfLeaders& ViewClassTable(const RaceModel& model)
{
    return model.viewSource() == ViewSource::Replay ? model.ReplayState.ClassTable : model.ClassTable;
}

QString FormatClassDiff(RaceModel& model, TCompetitorInfo& car)
{
    ClassView view(model);
    return Render(ClassDiffRecipe(view, car, ClassLeaderOf(view, car)));
}

QString FormatClassGap(RaceModel& model, TCompetitorInfo& car)
{
    const ClassView view(model);
    return Render(ClassGapRecipe(view, car, car.Position >= 1 ? ClassCarAhead(view, car) : nullptr));
}

void ComputeClassPositions(RaceModel& model)
{
    ClassView view(model);
    ArrayOfCompetitors& cars = view.cars;
    const TArrayOfScoreboard order = view.order;
    ArrayOfLeaders& classes = view.classes;
    QVarLengthArray<int32_t, 32> counts(classes.size(), 0);
    for (TCompetitorInfo& car : cars)
        car.ClassPosition = 0;
    TCompetitorInfo* list = cars.data(); // unshared by the loop above
    QList<ClassTextEntry>& lastTexts = model.ClassTexts.Cars;
    if (lastTexts.size() != cars.size())
        lastTexts.resize(cars.size());
    ClassTextEntry* kept = lastTexts.data();
    KeptClassName* keptNames = KeptClassNamesOfThread(cars.size()).data();
    // Per class the last car of it met so far in the order: the class car ahead of a car whose
    // position is its slot.
    QVarLengthArray<int32_t, 32> lastOfClass;
    // Per class its leader as ClassLeaderOf found it for the first car behind the leader, once
    // looked for: the class's first car in the order is met, and made its leader, before any other
    // car of the class, so the answer holds for the rest of the pass.
    QVarLengthArray<const TCompetitorInfo*, 32> leaderOfClass;
    QVarLengthArray<bool, 32> leaderFound;

    for (qsizetype slot = 1; slot < order.size(); ++slot) {
        const int32_t c = order.at(slot).CompetitorIndex;
        if (!IsCarIndex(cars, c))
            continue;
        TCompetitorInfo& car = list[c];
        const int32_t x = car.ClassIndex;
        if (x < 0 || x > kMaxTableIndex)
            continue;
        if (x >= counts.size()) {
            if (classes.size() <= x)
                classes.resize(x + 1);
            if (!car.ClassName.isEmpty())
                classes[x].ClassName = car.ClassName;
            counts.resize(x + 1, 0);
        }
        if (x >= lastOfClass.size()) {
            lastOfClass.resize(x + 1, -1);
            leaderOfClass.resize(x + 1, nullptr);
            leaderFound.resize(x + 1, false);
        }
        ClassTextEntry& last = kept[c];
        CountInClass(counts, classes, x, IsGtaClassName(car.ClassName, keptNames[c]));
        if (car.ClassPosition < 1)
            car.ClassPosition = counts[x];

        ImproveClassBest(classes[x], car);
        if (car.ClassPosition == 1) {
            classes[x].LeaderIndex = c;
            car.ClassDiffInLaps = 0;
            car.ClassGapInLaps = 0;
            car.ClassDiff = 0;
            car.ClassGap = 0;
            const TSessionInfo& session = model.ViewSession;
            const ClassTextRecipe shown = view.race ? LapsRecipe(Form::BracketLaps, car.Laps)
                                                    : TimeRecipe(Form::BracketTime, car.FastTime, session.TimeDivisor,
                                                                 session.TimeDigits, model.ShowMinutes, view.separator);
            WriteText(car.ClassDiffText, shown, last.diffText, last.diffRecipe);
            car.ClassGapText = car.ClassDiffText;
        } else {
            if (!leaderFound[x]) {
                leaderOfClass[x] = ClassLeaderOf(view, car);
                leaderFound[x] = true;
            }
            Q_ASSERT(leaderOfClass[x] == ClassLeaderOf(view, car));
            WriteText(car.ClassDiffText, ClassDiffRecipe(view, car, leaderOfClass[x]), last.diffText, last.diffRecipe);
            const TCompetitorInfo* ahead = nullptr;
            if (car.Position == slot)
                ahead = lastOfClass[x] >= 0 ? &list[lastOfClass[x]] : nullptr;
            else if (car.Position >= 1)
                ahead = ClassCarAhead(view, car);
            WriteText(car.ClassGapText, ClassGapRecipe(view, car, ahead), last.gapText, last.gapRecipe);
        }
        lastOfClass[x] = c;
    }
}

void ComputeLapClassPositions(RaceModel& model, int32_t lap)
{
    ComputeLapClassPositions(model, lap, lap);
}

void ComputeLapClassPositions(RaceModel& model, int32_t firstLap, int32_t lastLap)
{
    firstLap = std::max(firstLap, 1);
    lastLap = static_cast<int32_t>(std::min<qsizetype>(lastLap, model.LapChartOrders.size() - 1));
    if (firstLap > lastLap)
        return;
    ArrayOfCompetitors& cars = model.CompetitorList;
    const qsizetype lapCount = qsizetype{lastLap} - firstLap + 1;
    // The places are gathered lap by lap into a table per car and lap, then written into the lap
    // records car by car (each car's laps lie together in memory). A car met twice on one lap keeps
    // its first place.
    QList<int32_t> places(cars.size() * lapCount, 0);
    // Each number is looked up once for all the laps: the chart repeats the same numbers, mostly
    // as texts that share their storage with the cars' numbers, so the storage is tried first.
    // Nothing here changes a text, so storage seen once holds the same number for the whole call.
    QHash<QString, int> found;
    struct Recent
    {
        const QChar* data = nullptr;
        qsizetype size = -1;
        int competitor = -1;
    };
    std::array<Recent, 128> recent{};
    const auto competitorOf = [&](const QString& number) {
        Recent& slot = recent[(reinterpret_cast<quintptr>(number.constData()) >> 4) % recent.size()];
        if (slot.data == number.constData() && slot.size == number.size())
            return slot.competitor;
        auto known = found.constFind(number);
        if (known == found.constEnd())
            known = found.insert(number, FindCompetitor(model, number, false));
        slot = Recent{number.constData(), number.size(), *known};
        return *known;
    };
    QList<int32_t> counts;
    for (int32_t lap = firstLap; lap <= lastLap; ++lap) {
        counts.fill(0, model.ClassTable.size());
        const QList<TLapInfo> entries = model.LapChartOrders.at(lap);
        for (qsizetype slot = 1; slot < entries.size(); ++slot) {
            const int c = competitorOf(entries.at(slot).Number);
            if (c < 0)
                continue;
            const TCompetitorInfo& car = cars.at(c);
            const int32_t x = car.ClassIndex;
            if (lap >= car.LapTimes.size() || x < 0 || x >= counts.size())
                continue;
            CountInClass(counts, model.ClassTable, x, IsGtaClassName(car.ClassName));
            int32_t& place = places[c * lapCount + (lap - firstLap)];
            if (place <= 0)
                place = counts.at(x);
        }
    }
    for (qsizetype c = 0; c < cars.size(); ++c) {
        TCompetitorInfo& car = cars[c];
        const int32_t end = static_cast<int32_t>(std::min<qsizetype>(lastLap, car.LapTimes.size() - 1));
        for (int32_t lap = firstLap; lap <= end; ++lap)
            car.LapTimes[lap].ClassPosition = places.at(c * lapCount + (lap - firstLap));
    }
}
