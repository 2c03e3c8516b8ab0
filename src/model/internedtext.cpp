#include "model/internedtext.h"

#include "shared/asciitext.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace interned_detail {

std::atomic<const QString* const*> KeptTexts[size_t(1) << (32 - BlockBits)];
const QString NullText;

} // namespace interned_detail

namespace {

using interned_detail::BlockBits;
using interned_detail::BlockMask;
using interned_detail::KeptTexts;

struct TextHash
{
    size_t operator()(const QString& text) const noexcept { return qHash(text); }
};

// The kept texts and their ids. The map's keys never move (it is node-based) and are never
// removed, so the table of ids can point at them and be read without the lock.
class TextPool
{
public:
    TextPool() { emptyId_ = keep(QString(QLatin1StringView(""))); } // an empty text that is not null

    std::mutex mutex;

    uint32_t emptyId() const { return emptyId_; }
    // Under the lock: the id of `text`, kept from now on.
    uint32_t idOf(const QString& text)
    {
        if (const uint32_t id = find(text); id != 0)
            return id;
        // A text that owns storage of about its own length is kept as it is, sharing that storage:
        // the copies it was taken from then hold the kept characters themselves, which later
        // look-ups and comparisons recognise by their place. Any other text (raw data over a
        // buffer that goes away, a literal, a text with much room to spare) is copied.
        const qsizetype room = text.capacity() - text.size();
        if (room >= 0 && room <= 8)
            return keep(text);
        return keep(QString(text.constData(), text.size()));
    }
    // Under the lock: the id of `text` when it is kept, else 0.
    uint32_t find(const QString& text) const
    {
        const auto found = ids_.find(text);
        return found == ids_.end() ? 0 : found->second;
    }
    qsizetype count() const { return qsizetype(ids_.size()); }

private:
    uint32_t keep(QString text)
    {
        if (next_ == 0) // every id in use: cannot happen before memory runs out
            std::abort();
        const uint32_t id = next_++;
        std::atomic<const QString* const*>& slot = KeptTexts[id >> BlockBits];
        // The blocks are made here, so writing into one is writing into memory of our own.
        auto* block = const_cast<const QString**>(slot.load(std::memory_order_relaxed));
        if (!block)
            block = new const QString*[size_t(BlockMask) + 1]();
        block[id & BlockMask] = &ids_.emplace(std::move(text), id).first->first;
        slot.store(block, std::memory_order_release);
        return id;
    }

    std::unordered_map<QString, uint32_t, TextHash> ids_;
    uint32_t next_ = 1;
    uint32_t emptyId_ = 0;
};

TextPool& Pool()
{
    static TextPool* pool = new TextPool; // never destroyed: records may outlive static destruction
    return *pool;
}

// The texts a thread interned lately, by a quick hash of their characters: a feed repeats the same
// few texts (car numbers, flags, line and section names: a hundred or more in a race) line after
// line, so most look-ups end here, without the lock and the full hash of the pool. The table is
// large against that vocabulary, and the hash reads every character of a short text, so that two
// texts in use seldom take the same slot in turns.
class RecentTexts
{
public:
    // The slot of the characters' storage: a text handed on by copy (a field cached by the
    // decoder, a record's own text) comes back with the same storage again and again, and its
    // address is a cheaper key than its characters. The id found there still has its characters
    // compared, so storage freed and reused for another text finds no false match.
    uint32_t& storageSlot(const QString& text)
    {
        const auto at = reinterpret_cast<uintptr_t>(text.constData());
        return storage_[((at >> 3) * 0x9E3779B97F4A7C15ull) >> (64 - StorageBits)];
    }
    uint32_t& slot(const QString& text)
    {
        const auto* c = reinterpret_cast<const char16_t*>(text.constData());
        const auto n = static_cast<size_t>(text.size());
        uint64_t h = n * 0x9E3779B97F4A7C15ull;
        for (size_t k = 0; k < std::min<size_t>(n, 16); ++k)
            h = (h ^ c[k]) * 0x100000001B3ull;
        h = (h ^ c[n - 1]) * 0xD6E8FEB86659FD93ull;
        return slots_[(h ^ (h >> 32)) & (Size - 1)];
    }

private:
    static constexpr size_t Size = 4096;
    static constexpr int StorageBits = 10;
    std::array<uint32_t, Size> slots_{};
    std::array<uint32_t, size_t(1) << StorageBits> storage_{};
};

// Whether kept text `id` holds the characters of `text`.
bool HoldsText(uint32_t id, const QString& text)
{
    return IsSameText(interned_detail::KeptText(id), text);
}

// Every thread's recent texts; all zero (no text) at the start, so nothing runs to make them.
constinit thread_local RecentTexts Recent;

// The look-up by characters, and the pool's when that fails; the id is kept in both slots.
[[gnu::noinline]] uint32_t InternByCharacters(const QString& text, uint32_t& byStorage)
{
    uint32_t& slot = Recent.slot(text);
    if (slot == 0 || !HoldsText(slot, text)) {
        TextPool& pool = Pool();
        std::lock_guard<std::mutex> lock(pool.mutex);
        slot = pool.idOf(text);
    }
    byStorage = slot;
    return slot;
}

} // namespace

uint32_t InternedText::Intern(const QString& text)
{
    if (text.isEmpty())
        return text.isNull() ? 0 : Pool().emptyId();
    uint32_t& byStorage = Recent.storageSlot(text);
    if (const uint32_t id = byStorage; id != 0 && HoldsText(id, text))
        return id;
    return InternByCharacters(text, byStorage);
}

QString InternedText::KeptOrGiven(const QString& text)
{
    if (text.isEmpty())
        return text;
    uint32_t& slot = Recent.slot(text);
    if (slot == 0 || !HoldsText(slot, text)) {
        TextPool& pool = Pool();
        std::lock_guard<std::mutex> lock(pool.mutex);
        const uint32_t id = pool.find(text);
        if (id == 0)
            return text;
        slot = id;
    }
    return interned_detail::KeptText(slot);
}

qsizetype InternedText::KeptCount()
{
    TextPool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    return pool.count();
}

size_t qHash(const InternedText& text, size_t seed) noexcept
{
    return qHash(text.text(), seed);
}
