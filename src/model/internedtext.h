#pragma once

// A text member of a record that is kept many thousand times over but takes its value from a
// small vocabulary: car numbers, flags, crossing statuses, timing-line and section names. Every
// lap record of a day-long race holds some 45 of them, so instead of a QString (24 bytes each) the
// member is the 4-byte id of a copy of the text that the process keeps once (interning).
//
// It reads as a const QString&: it converts to one, compares with texts of every kind and offers
// the const operations of QString that its readers use. Assigning a QString looks the text up (or
// keeps it from now on); copying an InternedText copies the id. The kept texts are never freed,
// so a reference obtained from one stays valid; a null text and an empty text stay apart
// (isNull()), as with QString. Interning takes a lock; reading does not: the id picks the text
// from a table of fixed-size blocks that never move.

#include <QByteArray>
#include <QChar>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <atomic>
#include <cstdint>
#include <utility>

namespace interned_detail {

// The kept texts by id (id 0 is the null text and has no entry): block id >> BlockBits, entry
// id & BlockMask. A block is made when the ids reach it; blocks and texts never move.
inline constexpr int BlockBits = 16;
inline constexpr uint32_t BlockMask = (1u << BlockBits) - 1;
extern std::atomic<const QString* const*> KeptTexts[size_t(1) << (32 - BlockBits)];
extern const QString NullText;

inline const QString& KeptText(uint32_t id) noexcept
{
    if (id == 0)
        return NullText;
    return *KeptTexts[id >> BlockBits].load(std::memory_order_acquire)[id & BlockMask];
}

} // namespace interned_detail

class InternedText
{
public:
    InternedText() noexcept = default;
    // Explicit, so that a text and an InternedText convert only one way (to the text).
    explicit InternedText(const QString& text) : id_(Intern(text)) {}

    InternedText& operator=(const QString& text)
    {
        // The text already kept (a copy of it, or the same characters): no look-up, which would
        // find this one. An empty text is looked up, to tell a null text from an empty one.
        const QString& kept = this->text();
        if (id_ == 0 || kept.isEmpty() || kept.size() != text.size() ||
            (kept.constData() != text.constData() && !SameCharacters(kept, text)))
            id_ = Intern(text);
        return *this;
    }
    InternedText& operator=(QLatin1StringView text) { return *this = QString(text); }

    const QString& text() const noexcept { return interned_detail::KeptText(id_); }
    operator const QString&() const noexcept { return text(); } // NOLINT: reads as a QString
    operator QVariant() const { return QVariant(text()); }      // NOLINT: a text value, as a QString gives

    bool isNull() const noexcept { return id_ == 0; }
    // The id of the kept text: equal ids, equal texts (0 the null text).
    uint32_t id() const noexcept { return id_; }
    bool isEmpty() const noexcept { return text().isEmpty(); }
    qsizetype size() const noexcept { return text().size(); }
    qsizetype length() const noexcept { return size(); }
    QChar at(qsizetype i) const { return text().at(i); }
    QChar operator[](qsizetype i) const { return text().at(i); }
    QChar front() const { return text().front(); }
    QChar back() const { return text().back(); }
    const QChar* constData() const noexcept { return text().constData(); }
    const QChar* unicode() const noexcept { return text().unicode(); }
    const ushort* utf16() const { return text().utf16(); }
    void clear() noexcept { id_ = 0; }

    template <class... A> bool startsWith(A&&... a) const { return text().startsWith(std::forward<A>(a)...); }
    template <class... A> bool endsWith(A&&... a) const { return text().endsWith(std::forward<A>(a)...); }
    template <class... A> bool contains(A&&... a) const { return text().contains(std::forward<A>(a)...); }
    template <class... A> qsizetype indexOf(A&&... a) const { return text().indexOf(std::forward<A>(a)...); }
    template <class... A> int compare(A&&... a) const { return text().compare(std::forward<A>(a)...); }
    template <class... A> int toInt(A&&... a) const { return text().toInt(std::forward<A>(a)...); }
    template <class... A> double toDouble(A&&... a) const { return text().toDouble(std::forward<A>(a)...); }
    QString left(qsizetype n) const { return text().left(n); }
    QString right(qsizetype n) const { return text().right(n); }
    QString mid(qsizetype position, qsizetype n = -1) const { return text().mid(position, n); }
    QString trimmed() const { return text().trimmed(); }
    QString toUpper() const { return text().toUpper(); }
    QString toLower() const { return text().toLower(); }
    QByteArray toLatin1() const { return text().toLatin1(); }
    QByteArray toUtf8() const { return text().toUtf8(); }
    QByteArray toLocal8Bit() const { return text().toLocal8Bit(); }

    // Null and empty texts are equal, as QString has them.
    friend bool operator==(const InternedText& a, const InternedText& b) noexcept
    {
        return a.id_ == b.id_ || (a.isEmpty() && b.isEmpty());
    }
    friend bool operator==(const InternedText& a, const QString& b) noexcept { return a.text() == b; }
    friend bool operator==(const InternedText& a, QLatin1StringView b) noexcept { return a.text() == b; }
    friend bool operator==(const InternedText& a, QStringView b) noexcept { return QStringView(a.text()) == b; }
    friend bool operator==(const InternedText& a, QChar b) noexcept { return a.text() == b; }
    friend bool operator==(const InternedText& a, const char16_t* b) noexcept { return a.text() == b; }
    friend bool operator<(const InternedText& a, const InternedText& b) noexcept { return a.text() < b.text(); }
    friend bool operator<(const InternedText& a, const QString& b) noexcept { return a.text() < b; }
    friend bool operator<(const QString& a, const InternedText& b) noexcept { return a < b.text(); }

    // Number of texts kept so far.
    static qsizetype KeptCount();
    // The kept text of the same characters when there is one (a copy that shares its storage),
    // else `text` itself; keeps nothing new. A text that is cached to be handed out again and
    // again is best taken through it: copies of a kept text are recognised by their place.
    static QString KeptOrGiven(const QString& text);

private:
    static uint32_t Intern(const QString& text);
    // Two texts of the same length hold the same characters.
    static bool SameCharacters(const QString& a, const QString& b) noexcept
    {
        const QChar* x = a.constData();
        const QChar* y = b.constData();
        for (qsizetype i = 0, n = a.size(); i < n; ++i)
            if (x[i] != y[i])
                return false;
        return true;
    }

    uint32_t id_ = 0; // 0: the null text
};

inline QString operator+(const InternedText& a, const QString& b)
{
    return a.text() + b;
}
inline QString operator+(const QString& a, const InternedText& b)
{
    return a + b.text();
}
inline QString operator+(const InternedText& a, const InternedText& b)
{
    return a.text() + b.text();
}

size_t qHash(const InternedText& text, size_t seed = 0) noexcept;
