#include "model/internedtext.h"

#include <QHash>

#include <array>
#include <functional>
#include <mutex>
#include <unordered_set>

namespace {

struct TextHash
{
    size_t operator()(const QString& text) const noexcept { return qHash(text); }
};

// The kept texts. The set's elements never move (it is node-based) and are never removed, so a
// pointer to one stays valid for the life of the process and can be read without the lock.
struct TextPool
{
    std::mutex mutex;
    std::unordered_set<QString, TextHash> texts;
};

TextPool& Pool()
{
    static TextPool* pool = new TextPool; // never destroyed: records may outlive static destruction
    return *pool;
}

// An empty text that is not null: QString("") as against QString().
const QString& EmptyText()
{
    static const QString* empty = new QString(QLatin1StringView(""));
    return *empty;
}

// The texts a thread interned lately, by a quick hash of their characters: a feed repeats the same
// few texts (car numbers, flags, line names) line after line, so most look-ups end here, without
// the lock and the full hash of the pool.
class RecentTexts
{
public:
    const QString*& slot(const QString& text)
    {
        const auto* c = reinterpret_cast<const char16_t*>(text.constData());
        const auto n = static_cast<size_t>(text.size());
        size_t h = n * 0x9E3779B1u;
        h = (h ^ c[0]) * 31 + c[n - 1];
        h = (h ^ c[n / 2]) * 31;
        return slots_[(h ^ (h >> 9)) & (Size - 1)];
    }

private:
    static constexpr size_t Size = 256;
    std::array<const QString*, Size> slots_{};
};

} // namespace

const QString* InternedText::Intern(const QString& text)
{
    if (text.isNull())
        return nullptr;
    if (text.isEmpty())
        return &EmptyText();
    thread_local RecentTexts recent;
    const QString*& slot = recent.slot(text);
    if (slot && slot->size() == text.size() && SameCharacters(*slot, text))
        return slot;
    TextPool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    auto found = pool.texts.find(text);
    if (found == pool.texts.end()) {
        // A copy of its own: the text may be raw data over a buffer that goes away.
        found = pool.texts.insert(QString(text.constData(), text.size())).first;
    }
    slot = &*found;
    return slot;
}

const QString& InternedText::NullText() noexcept
{
    static const QString null;
    return null;
}

qsizetype InternedText::KeptCount()
{
    TextPool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    return qsizetype(pool.texts.size());
}

size_t qHash(const InternedText& text, size_t seed) noexcept
{
    return qHash(text.text(), seed);
}
