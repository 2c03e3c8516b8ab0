#include "model/internedtext.h"

#include <QHash>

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

} // namespace

const QString* InternedText::Intern(const QString& text)
{
    if (text.isNull())
        return nullptr;
    if (text.isEmpty())
        return &EmptyText();
    TextPool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    const auto found = pool.texts.find(text);
    if (found != pool.texts.end())
        return &*found;
    // A copy of its own: the text may be raw data over a buffer that goes away.
    return &*pool.texts.insert(QString(text.constData(), text.size())).first;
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
