#pragma once

// A copy of the leading fields of a car's record: the fields that the orderings read for every car
// at every timing line, kept together at the front of TCompetitorInfo up to the last line's name.
// An ordering keeps one copy per car from one rebuild to the next; a car whose leading fields
// still equal the copy, byte for byte, has not changed since and is not read again.

#include "model/competitor.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// The bytes [begin, end) of a record, from its start, that an ordering compares with its copy:
// the leading fields it reads.
struct LeadingSpan
{
    std::size_t begin = 0;
    std::size_t end = 0;
};

class LeadingFieldsCopy
{
public:
    LeadingFieldsCopy() { std::memset(bytes_, NeverCopied, sizeof bytes_); }

    // The bytes from the start of the record to the end of the last line's name.
    static std::size_t Size()
    {
        static const std::size_t size = [] {
            const TCompetitorInfo car;
            return std::size_t(reinterpret_cast<const char*>(&car.Telemetry.LastLine + 1) -
                               reinterpret_cast<const char*>(&car));
        }();
        return size;
    }

    // Every leading field.
    static LeadingSpan Whole() { return LeadingSpan{0, Size()}; }

    // The leading fields of `car` from `first` to `last`, both included.
    template <class First, class Last>
    static LeadingSpan Span(const TCompetitorInfo& car, const First& first, const Last& last)
    {
        const auto* begin = reinterpret_cast<const char*>(&car);
        return LeadingSpan{std::size_t(reinterpret_cast<const char*>(&first) - begin),
                           std::size_t(reinterpret_cast<const char*>(&last + 1) - begin)};
    }

    // Whether `span` holds a text of the record (its data pointer): the active number's.
    static bool HoldsText(LeadingSpan span)
    {
        static const std::size_t at = [] {
            const TCompetitorInfo car;
            return std::size_t(reinterpret_cast<const char*>(&car.ActiveNumber) - reinterpret_cast<const char*>(&car));
        }();
        return span.begin <= at && at + sizeof(void*) <= span.end;
    }

    // Whether the field `field` of `car` lies in `span` (by default among the leading fields, the
    // fields a copy covers).
    static bool Covers(const TCompetitorInfo& car, const void* field, std::size_t size, LeadingSpan span = Whole())
    {
        const auto* begin = reinterpret_cast<const char*>(&car);
        const auto* at = static_cast<const char*>(field);
        return span.end <= Size() && at >= begin + span.begin && at + size <= begin + span.end;
    }

    // Whether the car's leading fields are those copied. The texts among them (the number, the
    // status, the last line's name) compare by where their characters lie and their length: the
    // copy holds them, so while it does their characters cannot change in place (a change
    // detaches them) nor be freed and their place taken by other ones.
    bool Matches(const TCompetitorInfo& car) const
    {
        return size_ != 0 && std::memcmp(bytes_, static_cast<const void*>(&car), size_) == 0;
    }

    void Copy(const TCompetitorInfo& car)
    {
        Hold(number_, car.Number);
        Hold(status_, car.Status);
        Hold(lastLine_, car.Telemetry.LastLine);
        Refresh(car);
    }

    // Copies the bytes again after a write of the ordering's own to one of the car's number
    // fields (the texts held are the same).
    void Refresh(const TCompetitorInfo& car)
    {
        const std::size_t size = Size();
        if (size > sizeof(bytes_)) {
            Q_ASSERT_X(false, "LeadingFieldsCopy", "the leading fields outgrew the copy");
            Drop(); // never matches: every rebuild reads the car
            return;
        }
        std::memcpy(bytes_, static_cast<const void*>(&car), size);
        size_ = size;
    }

    // Makes the car be read at the next rebuild.
    void Drop()
    {
        size_ = 0;
        std::memset(bytes_, NeverCopied, sizeof bytes_);
    }

    // What the bytes of a copy that holds nothing are: a text's data pointer of all ones, which no
    // record holds, so that a span with a text in it (as every ordering's span has: the active
    // number) never matches such a copy, whatever its size says.
    static constexpr unsigned char NeverCopied = 0xff;

    const unsigned char* Bytes() const { return bytes_; }
    std::size_t CopiedSize() const { return size_; }

private:
    // Holds the record's text, unless the same one is held already (the usual case for a car that
    // changed in its numbers only): no reference count is touched then.
    static void Hold(QString& held, const QString& text)
    {
        if (std::memcmp(static_cast<const void*>(&held), static_cast<const void*>(&text), sizeof(QString)) != 0)
            held = text;
    }

    QString number_;
    QString status_;
    QString lastLine_;
    std::size_t size_ = 0;
    alignas(32) unsigned char bytes_[192];
};

// Sets `changed` to the indexes of the cars (of `count`) whose leading fields in `span` differ
// from their copies (`copies[i]` is the copy of `cars[i]`), or whose copies were dropped, in list
// order.
void FindChangedCars(const TCompetitorInfo* cars, qsizetype count, const LeadingFieldsCopy* copies,
                     std::vector<int32_t>& changed, LeadingSpan span = LeadingFieldsCopy::Whole());

// The orderings that read the leading fields of every car at every timing line.
enum class LeadingFieldsReader : uint8_t { TrackOrder, ProjectedOrder };

// One copy of every car's leading fields shared by the orderings of one thread, so that a car is
// compared once for all of them: a car one ordering finds changed, or writes, is passed on to the
// others as changed at their next look. At the end of an ordering's rebuild (its look, then a
// Wrote for each car whose leading fields it wrote) the copies hold every car's record.
class LeadingFieldsWatch
{
public:
    // Sets `changed` to the cars of `cars` (of `count`) whose leading fields may differ from what
    // `reader` saw at its last look, in list order: those whose record differs from its copy, and
    // those passed on to it since. Every car after Forget or a change of the number of cars' copies.
    void FindChanged(LeadingFieldsReader reader, const TCompetitorInfo* cars, qsizetype count,
                     std::vector<int32_t>& changed);

    // The same, for a look that follows the rebuild of `after` when no car of the list but
    // `written` (which may be of another list, or null) was written since that rebuild ended:
    // only that car is compared. As FindChanged when the last look was not `after`'s at this list.
    void FindChangedAfter(LeadingFieldsReader reader, LeadingFieldsReader after, const TCompetitorInfo* cars,
                          qsizetype count, const TCompetitorInfo* written, std::vector<int32_t>& changed);

    // `reader` wrote leading fields of car `index` of the list of its last look.
    void Wrote(LeadingFieldsReader reader, const TCompetitorInfo* cars, int32_t index);

    // Every car is changed for `reader` at its next look.
    void Forget(LeadingFieldsReader reader);

    // A run of messages that nothing else writes the cars between: the drain holds the input lock
    // over it. Within a run, a message that writes the leading fields of the cars it names only
    // (besides the orderings' own writes, which they report with Wrote) names each car (Named) as
    // soon as it has found it, and a look compares only the cars named since the last look (and
    // those of the message still being decoded); any other message makes the next look compare
    // every car. Outside a run every look compares every car. Debug builds compare every car
    // besides and check that none but those named changed.
    void OpenRun();
    void CloseRun();
    // A message begins: `namedCarsOnly` when it writes the leading fields of the cars it names
    // (Named) at most, none when it names none.
    void BeginMessage(bool namedCarsOnly);
    // The message being decoded writes `car` (of the list of the next look).
    void Named(const TCompetitorInfo& car);
    // The message has ended; `failed` when it stopped part-way, whatever it wrote.
    void EndMessage(bool failed);

private:
    static constexpr int Readers = 2;

    // The cars passed on to one reader since its last look.
    struct Passed
    {
        bool every = true;
        std::vector<int32_t> cars;
        std::vector<uint8_t> marked; // per car of the list
    };

    void Fit(qsizetype count);
    void PassOn(LeadingFieldsReader from, int32_t index);
    void TakePassed(LeadingFieldsReader reader, std::vector<int32_t>& changed);
    void Looked(LeadingFieldsReader reader, const TCompetitorInfo* cars, qsizetype count);
    bool FindNamedChanged(LeadingFieldsReader reader, const TCompetitorInfo* cars, qsizetype count,
                          std::vector<int32_t>& changed);
    // Sets `changed` to those of the cars `indexes` (of `found`, ascending) that differ from their
    // copies, copied again and passed on; the other cars are taken as unchanged.
    void CompareOnly(LeadingFieldsReader reader, const TCompetitorInfo* cars, qsizetype count, const int32_t* indexes,
                     size_t found, std::vector<int32_t>& changed);

    // The most cars named between two looks that are compared alone; more, and every car is.
    static constexpr size_t MostNamed = 8;

    std::vector<LeadingFieldsCopy> copies_;
    Passed passed_[Readers];
    std::vector<int32_t> found_;
    const TCompetitorInfo* cars_ = nullptr; // the list of the last look, with its size
    qsizetype count_ = -1;
    int lastReader_ = -1; // the reader of the last look or write
    bool runOpen_ = false;
    bool anyCarMessage_ = false; // within a message that may write any car
    // Every write of a car's leading fields since the last look was an ordering's own or one of a
    // car in named_: the next look compares those only (at the same list).
    bool namedOnly_ = false;
    int messageDepth_ = 0; // messages begun and not ended (one inside another makes both any-car)
    // A few cars, each once.
    struct NamedCars
    {
        std::array<const TCompetitorInfo*, MostNamed> cars{};
        size_t count = 0;
        bool Holds(const TCompetitorInfo* car) const
        {
            return std::find(cars.begin(), cars.begin() + std::ptrdiff_t(count), car) !=
                   cars.begin() + std::ptrdiff_t(count);
        }
    };
    NamedCars current_; // the cars named by the message being decoded
    NamedCars named_;   // the cars named since the last look
};

// The watch of the calling thread.
LeadingFieldsWatch& LeadingFieldsWatchOfThread();

// Names `car` as one the message being decoded writes (LeadingFieldsWatch::Named).
inline void NameWrittenCar(const TCompetitorInfo& car)
{
    LeadingFieldsWatchOfThread().Named(car);
}

// A message decoded on this thread, from its beginning to its end (LeadingFieldsWatch::BeginMessage).
class LeadingFieldsMessage
{
public:
    explicit LeadingFieldsMessage(bool namedCarsOnly) : watch_(LeadingFieldsWatchOfThread())
    {
        watch_.BeginMessage(namedCarsOnly);
    }
    ~LeadingFieldsMessage() { watch_.EndMessage(failed_); }
    LeadingFieldsMessage(const LeadingFieldsMessage&) = delete;
    LeadingFieldsMessage& operator=(const LeadingFieldsMessage&) = delete;

    // The message stopped part-way.
    void Failed() { failed_ = true; }

private:
    LeadingFieldsWatch& watch_;
    bool failed_ = false;
};
