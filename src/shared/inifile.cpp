/*
 * Keeps an ini file in memory as sections of raw lines, so that comments, blank lines and order
 * survive a rewrite. Load splits the bytes into lines and notes the folded name and the value of
 * each key line; look-ups go through indexes of folded names that are built when first needed. A
 * change edits the lines and ends in AfterChange, which stores the file at once in Direct mode and
 * otherwise leaves that to UpdateFile. In Direct mode reads and changes also load the file again
 * first. A file above the size limit reads as empty and refuses changes.
 */
#include "shared/inifile.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <utility>

#include "shared/inivalues.h"

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Cuts blanks and tabs only. The result is a view into the same bytes, which Load relies on to
// work out where a value lies in its line.
QByteArrayView TrimBlanks(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// The key name of a key line as the file spells it.
QString KeyName(QByteArrayView raw)
{
    // The line must contain "=". KeyLines hands out only lines with a folded name, and those have
    // one.
    return DecodeIniText(TrimBlanks(raw.first(raw.indexOf('='))));
}

// Names are looked up trimmed and case-folded.
QString Fold(const QString& name)
{
    return name.trimmed().toCaseFolded();
}

// Most names are short, plain ASCII and have nothing to trim: for those, folding is lowering the
// letters A to Z, done here without the general rule's copies.
constexpr qsizetype kIniQuickFoldLength = 64;

template <typename Char> bool IniQuickFoldable(const Char* name, qsizetype size)
{
    // The length limit matters beyond speed: IniLookupName folds into a buffer of just this size.
    // A first or last character up to the blank may need trimming and goes the general way.
    if (size <= 0 || size > kIniQuickFoldLength || char16_t(name[0]) <= u' ' || char16_t(name[size - 1]) <= u' ')
        return false;
    for (qsizetype i = 0; i < size; ++i)
        if (char16_t(name[i]) >= 0x80)
            return false;
    return true;
}

// `out` must have room for `size` characters; no closing zero is written.
template <typename Char> void IniQuickFold(const Char* name, qsizetype size, char16_t* out)
{
    for (qsizetype i = 0; i < size; ++i) {
        const auto c = char16_t(name[i]); // ASCII: IniQuickFoldable said so
        out[i] = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
    }
}

// The folded key name of a key line (the bytes before its "=").
QString IniFoldedKeyName(QByteArrayView text)
{
    const QByteArrayView name = TrimBlanks(text.first(text.indexOf('=')));
    // Both ways must give the same result for the same name, or a key folded here would not be
    // found by a name folded in IniLookupName.
    if (!IniQuickFoldable(name.data(), name.size()))
        return Fold(DecodeIniText(name));
    QString folded(name.size(), Qt::Uninitialized);
    IniQuickFold(name.data(), name.size(), reinterpret_cast<char16_t*>(folded.data()));
    return folded;
}

// A name folded for a look-up only: a quick name is folded into the object's own buffer, which
// text() then refers to, so text() must not outlive the object nor be stored.
class IniLookupName
{
public:
    explicit IniLookupName(const QString& name)
    {
        const char16_t* chars = reinterpret_cast<const char16_t*>(name.constData());
        if (IniQuickFoldable(chars, name.size())) {
            IniQuickFold(chars, name.size(), buffer_);
            text_ = QString::fromRawData(reinterpret_cast<const QChar*>(buffer_), name.size());
        } else {
            text_ = Fold(name);
        }
    }
    // A copy's text_ would still point into the buffer of the object it was copied from.
    IniLookupName(const IniLookupName&) = delete;
    IniLookupName& operator=(const IniLookupName&) = delete;

    const QString& text() const { return text_; }
    // A copy that owns its characters, to be kept.
    QString stored() const { return QString(text_.constData(), text_.size()); }

private:
    char16_t buffer_[kIniQuickFoldLength];
    QString text_;
};

} // namespace

// Reads the file at once, whatever the mode. A missing file is no error: the object starts empty.
IniFile::IniFile(const QString& fileName, Mode mode, qint64 maxBytes)
    : fileName_(fileName), mode_(mode), maxBytes_(maxBytes)
{
    Load();
}

QString IniFile::TooLargeMessage(const QString& fileName, qint64 maxBytes)
{
    // Whole mebibytes are shown as such, anything else in KiB rounded down: 2097152 gives "2 MiB",
    // 1572864 gives "1536 KiB".
    const QString cap = maxBytes >= (qint64(1) << 20) && maxBytes % (qint64(1) << 20) == 0
                            ? QStringLiteral("%1 MiB").arg(maxBytes >> 20)
                            : QStringLiteral("%1 KiB").arg(maxBytes >> 10);
    return QStringLiteral("%1 is larger than %2 and is not read; it is left as it is.").arg(fileName, cap);
}

// Looks up an empty name just to have the indexes built; the results do not matter. After this,
// look-ups leave the object unchanged until the next load or change. In Direct mode each look-up
// loads again, so the effect does not last there.
void IniFile::PrepareLookups() const
{
    FindSectionIndex(QString());
    for (const Section& section : sections_)
        FindKeyIndex(section, QString());
}

// Replaces the whole content, so pointers to sections, lines or values from before are void, and
// changes not yet stored are dropped.
void IniFile::Load() const
{
    sections_.clear();
    // The first section has no header and takes the lines before the first "[...]". It also means
    // that sections_.last() exists from the start.
    sections_.append(Section{});
    sectionIndex_.clear();
    sectionsIndexed_ = false;
    lineEnd_ = "\n";
    bom_ = false;
    modified_ = false;

    tooLarge_ = false;

    if (fileName_.isEmpty())
        return; // no file named: an empty one
    QFile file(fileName_);
    if (!file.open(QIODevice::ReadOnly))
        return; // a missing file is an empty one
    // One byte more than the cap tells a file that grew since its size was taken; the buffer is
    // sized to the file.
    QByteArray data = file.read(std::min<qint64>(file.size(), maxBytes_) + 1);
    // Leaves just the empty first section, so reads give their defaults; tooLarge_ makes the
    // writes refuse, which keeps the file from being replaced by that emptiness.
    if (data.size() > maxBytes_) {
        tooLarge_ = true;
        error_ = TooLargeMessage(fileName_, maxBytes_);
        return;
    }
    // Taken off so that the first line is recognised as a header or key; ToBytes puts it back.
    if (data.startsWith(kUtf8Bom)) {
        bom_ = true;
        data.remove(0, kUtf8Bom.size());
    }
    // The first line break decides for the whole file: ToBytes ends each line with it, so mixed
    // line ends become uniform once the file is stored.
    const qsizetype firstBreak = data.indexOf('\n');
    if (firstBreak > 0 && data[firstBreak - 1] == '\r')
        lineEnd_ = "\r\n";

    QByteArrayView rest(data);
    while (!rest.isEmpty()) {
        qsizetype cut = rest.indexOf('\n');
        QByteArrayView raw = cut < 0 ? rest : rest.first(cut);
        rest = cut < 0 ? QByteArrayView() : rest.sliced(cut + 1);
        if (raw.endsWith('\r'))
            raw.chop(1);

        // The line gets its own copy of the bytes, because `data` is gone when Load returns.
        Line line{raw.toByteArray(), {}, {}};
        QByteArrayView text = TrimBlanks(raw);
        if (text.startsWith('[')) {
            const qsizetype close = text.indexOf(']');
            // A "[" line without "]" is kept as it stands and is not taken for a key, even if it
            // contains "=".
            if (close > 0) {
                Section section;
                section.name = DecodeIniText(TrimBlanks(text.sliced(1, close - 1)));
                section.folded = Fold(section.name);
                section.hasHeader = true;
                section.lines.append(std::move(line));
                sections_.append(std::move(section));
                continue;
            }
        } else if (!text.startsWith(';')) {
            const qsizetype equals = text.indexOf('=');
            // A line such as "=5" has no name. It keeps an empty folded name, as comments and
            // blank lines do, and look-ups pass over it.
            if (equals > 0) {
                line.folded = IniFoldedKeyName(text);
                // The value refers to its place in the line's own bytes rather than a copy: a
                // line's bytes are never changed in place, and a changed line gets both anew.
                const QByteArrayView value = TrimBlanks(text.sliced(equals + 1));
                // In "a = 5" the value starts at offset 4 with size 1. Moving or copying a Line
                // shares the bytes of `raw`, so the reference stays good.
                line.value = QByteArray::fromRawData(line.raw.constData() + (value.data() - raw.data()), value.size());
            }
        }
        sections_.last().lines.append(std::move(line));
    }
}

// Call this before taking pointers into sections_, never between taking and using them: in Direct
// mode it rebuilds everything.
void IniFile::LoadIfDirect() const
{
    if (mode_ == Mode::Direct)
        Load();
}

void IniFile::Reload()
{
    Load();
}

// The size is added up first so that the text is built in one block. The last line gets a line end
// as well, even if the file had none there.
QByteArray IniFile::ToBytes() const
{
    qsizetype size = bom_ ? kUtf8Bom.size() : 0;
    for (const Section& section : sections_)
        for (const Line& line : section.lines)
            size += line.raw.size() + lineEnd_.size();
    QByteArray out;
    out.reserve(size);
    if (bom_)
        out += kUtf8Bom;
    for (const Section& section : sections_) {
        for (const Line& line : section.lines) {
            out += line.raw;
            out += lineEnd_;
        }
    }
    return out;
}

bool IniFile::Store()
{
    // QSaveFile writes a temporary file and puts it in place at commit(), so a failed write leaves
    // the old file. The fallback writes directly where no temporary file can be created in the
    // folder.
    QSaveFile file(fileName_);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        error_ = QStringLiteral("Cannot write %1: %2").arg(fileName_, file.errorString());
        return false;
    }
    const QByteArray bytes = ToBytes();
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        error_ = QStringLiteral("Cannot write %1: %2").arg(fileName_, file.errorString());
        return false;
    }
    // Reached only on success; after a failure the changes still count as unsaved.
    modified_ = false;
    return true;
}

bool IniFile::AfterChange()
{
    // Never reached for a file that was not read: the writes refuse first.
    modified_ = true;
    return mode_ == Mode::Direct ? Store() : true;
}

// True means the caller must stop. Callers ask after LoadIfDirect, since that load may be what
// finds the file too large.
bool IniFile::RefuseWrite()
{
    if (tooLarge_)
        error_ = TooLargeMessage(fileName_, maxBytes_);
    return tooLarge_;
}

bool IniFile::UpdateFile()
{
    if (tooLarge_)
        return false;
    // In Direct mode each change was stored when it was made.
    if (mode_ == Mode::Direct || !modified_)
        return true;
    return Store();
}

qsizetype IniFile::FindSectionIndex(const QString& folded) const
{
    if (!sectionsIndexed_) {
        sectionIndex_.clear();
        for (qsizetype i = 0; i < sections_.size(); ++i) {
            // The first section of a name wins, later ones of the same name are not found. The
            // section without a header is left out, so an empty name finds only a "[]" section.
            if (sections_[i].hasHeader && !sectionIndex_.contains(sections_[i].folded))
                sectionIndex_.insert(sections_[i].folded, i);
        }
        sectionsIndexed_ = true;
    }
    const auto found = sectionIndex_.constFind(folded);
    return found == sectionIndex_.constEnd() ? -1 : *found;
}

const IniFile::Section* IniFile::FindSection(const QString& folded) const
{
    const qsizetype index = FindSectionIndex(folded);
    return index < 0 ? nullptr : &sections_[index];
}

IniFile::Section* IniFile::FindSection(const QString& folded)
{
    const qsizetype index = FindSectionIndex(folded);
    return index < 0 ? nullptr : &sections_[index];
}

// Positions are indexes into section.lines; whoever moves lines must clear keysIndexed or keep
// `keys` right. Of several lines with the same key the first one counts.
qsizetype IniFile::FindKeyIndex(const Section& section, const QString& folded)
{
    if (!section.keysIndexed) {
        section.keys.clear();
        for (qsizetype i = 0; i < section.lines.size(); ++i) {
            if (!section.lines[i].folded.isEmpty() && !section.keys.contains(section.lines[i].folded))
                section.keys.insert(section.lines[i].folded, i);
        }
        section.keysIndexed = true;
    }
    const auto found = section.keys.constFind(folded);
    return found == section.keys.constEnd() ? -1 : *found;
}

const IniFile::Line* IniFile::FindKey(const Section& section, const QString& folded)
{
    // An empty folded name marks lines that are no keys, so it cannot be looked up.
    if (folded.isEmpty())
        return nullptr;
    const qsizetype index = FindKeyIndex(section, folded);
    return index < 0 ? nullptr : &section.lines[index];
}

// The result points into the line and holds until the next load or change. Each IniLookupName
// lives to the end of its statement, long enough for the look-up that uses its text.
const QByteArray* IniFile::FindValue(const QString& section, const QString& key) const
{
    LoadIfDirect();
    const Section* found = FindSection(IniLookupName(section).text());
    if (!found)
        return nullptr;
    const Line* line = FindKey(*found, IniLookupName(key).text());
    return line ? &line->value : nullptr;
}

bool IniFile::IsValidSectionName(const QString& name)
{
    // Load ends a name at the first "]", so "a]b" would read back as "a".
    return !name.contains(QLatin1Char('\r')) && !name.contains(QLatin1Char('\n')) && !name.contains(QLatin1Char(']'));
}

bool IniFile::IsValidKeyName(const QString& name)
{
    const QString trimmed = name.trimmed();
    // A leading "[" or ";" would make the line a header or a comment, and "=" would cut the name
    // short: key "a=b" with value 1 reads back as "a" with "b=1".
    return !trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char('[')) && !trimmed.startsWith(QLatin1Char(';')) &&
           !name.contains(QLatin1Char('=')) && !name.contains(QLatin1Char('\r')) && !name.contains(QLatin1Char('\n'));
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const QByteArray* value = FindValue(section, key);
    // A key with nothing after its "=" is found and its empty value decoded; the default is for a
    // missing key or section.
    return value ? DecodeIniText(*value) : defaultValue;
}

int IniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    const QByteArray* value = FindValue(section, key);
    if (!value)
        return defaultValue;
    // A value that does not parse gives the default too, just like a missing one.
    return ParseIniInteger(*value).value_or(defaultValue);
}

int64_t IniFile::ReadInt64(const QString& section, const QString& key, int64_t defaultValue) const
{
    const QByteArray* value = FindValue(section, key);
    if (!value)
        return defaultValue;
    return ParseIniInt64(*value).value_or(defaultValue);
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    // Any number other than 0 counts as true.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

double IniFile::ReadFloat(const QString& section, const QString& key, double defaultValue) const
{
    const QByteArray* value = FindValue(section, key);
    if (!value)
        return defaultValue;
    return ParseIniFloat(*value).value_or(defaultValue);
}

IniFile::Section* IniFile::AppendSection(const QString& section)
{
    // A new section goes at the end, after a blank line.
    bool empty = true;
    for (const Section& s : sections_)
        empty = empty && s.lines.isEmpty();
    const QList<Line>& lastLines = sections_.last().lines;
    if (!empty && (lastLines.isEmpty() || !TrimBlanks(lastLines.last().raw).isEmpty()))
        sections_.last().lines.append(Line{});
    Section added;
    added.name = section.trimmed();
    added.folded = Fold(section);
    added.hasHeader = true;
    added.lines.append(Line{'[' + added.name.toUtf8() + ']', {}, {}});
    sections_.append(added);
    // The new section is last and moves no other, so one more entry keeps a built index right. An
    // index not yet built will find it by itself.
    if (sectionsIndexed_ && !sectionIndex_.contains(added.folded))
        sectionIndex_.insert(added.folded, sections_.size() - 1);
    return &sections_.last();
}

bool IniFile::AddSection(const QString& section)
{
    if (!IsValidSectionName(section)) {
        error_ = QStringLiteral("Rejected ini section [%1]").arg(section);
        return false;
    }
    LoadIfDirect();
    if (RefuseWrite())
        return false;
    if (FindSection(IniLookupName(section).text()))
        return true;
    AppendSection(section);
    return AfterChange();
}

bool IniFile::WriteBytes(const QString& section, const QString& key, const QByteArray& value)
{
    // A line break in the value would spill into further lines of the file. The check comes before
    // any change, so a rejected entry leaves no new section behind.
    if (!IsValidSectionName(section) || !IsValidKeyName(key) || value.contains('\r') || value.contains('\n')) {
        error_ = QStringLiteral("Rejected ini entry [%1] %2").arg(section, key);
        return false;
    }
    LoadIfDirect();
    if (RefuseWrite())
        return false;
    const IniLookupName keyFolded(key);
    Section* target = FindSection(IniLookupName(section).text());
    if (!target)
        target = AppendSection(section);

    // This look-up also builds the key index if needed, which the insertion further down counts
    // on.
    if (const qsizetype found = FindKeyIndex(*target, keyFolded.text()); found >= 0) {
        Line& line = target->lines[found];
        // An equal value is no change: nothing is marked as modified and Direct mode does not
        // write the file.
        if (line.value == value)
            return true;
        // Keep the key as the file spells it.
        const qsizetype equals = line.raw.indexOf('=');
        // Blanks around the name and "=" go: "Speed = 10" becomes "Speed=12". The value must be
        // replaced together with `raw`, as it may refer to the old bytes.
        line.raw = TrimBlanks(QByteArrayView(line.raw).first(equals)).toByteArray() + '=' + value;
        line.value = value;
        return AfterChange();
    }

    // A new key goes after the last line of the section that is not blank; only blank lines (no
    // key lines) follow it, so the key index stays right with the new key added.
    qsizetype at = target->lines.size();
    // Stops at 1 to stay below the header. With "[A]", "x=1" and a blank line, `at` goes from 3 to
    // 2 and the new key lands before the blank line.
    while (at > 1 && TrimBlanks(target->lines[at - 1].raw).isEmpty())
        --at;
    // text() may refer to the buffer inside keyFolded, which ends with this call; the line and the
    // index need a copy of their own.
    const QString stored = keyFolded.stored();
    target->lines.insert(at, Line{key.trimmed().toUtf8() + '=' + value, stored, value});
    target->keys.insert(stored, at);
    return AfterChange();
}

bool IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    return WriteBytes(section, key, value.toUtf8());
}

bool IniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    return WriteBytes(section, key, QByteArray::number(value));
}

bool IniFile::WriteInt64(const QString& section, const QString& key, int64_t value)
{
    return WriteBytes(section, key, QByteArray::number(qint64(value)));
}

bool IniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    return WriteBytes(section, key, value ? QByteArray("1") : QByteArray("0"));
}

bool IniFile::WriteFloat(const QString& section, const QString& key, double value)
{
    return WriteBytes(section, key, FormatIniFloat(value));
}

bool IniFile::SectionExists(const QString& section) const
{
    LoadIfDirect();
    return FindSection(IniLookupName(section).text()) != nullptr;
}

bool IniFile::ValueExists(const QString& section, const QString& key) const
{
    return FindValue(section, key) != nullptr;
}

QStringList IniFile::ReadSection(const QString& section) const
{
    QStringList keys;
    QSet<QString> seen;
    for (const Line* line : KeyLines(section)) {
        // A repeated key is listed once, as its first line spells it; ReadSectionValues gives
        // every line.
        if (seen.contains(line->folded))
            continue;
        seen.insert(line->folded);
        keys.append(KeyName(line->raw));
    }
    return keys;
}

QStringList IniFile::ReadSections() const
{
    LoadIfDirect();
    QStringList names;
    for (const Section& section : sections_) {
        // Sections of the same name are each listed, though look-ups reach only the first.
        if (section.hasHeader)
            names.append(section.name);
    }
    return names;
}

QStringList IniFile::ReadSectionValues(const QString& section) const
{
    QStringList lines;
    for (const Line* line : KeyLines(section))
        lines.append(KeyName(line->raw) + QLatin1Char('=') + DecodeIniText(line->value));
    return lines;
}

// The pointers hold until the next load or change, so callers use them up before doing either.
QList<const IniFile::Line*> IniFile::KeyLines(const QString& section) const
{
    LoadIfDirect();
    QList<const Line*> lines;
    if (const Section* found = FindSection(IniLookupName(section).text())) {
        for (const Line& line : found->lines) {
            if (!line.folded.isEmpty())
                lines.append(&line);
        }
    }
    return lines;
}

bool IniFile::EraseSection(const QString& section)
{
    LoadIfDirect();
    if (RefuseWrite())
        return false;
    const QString folded = Fold(section);
    // Removes all sections of this name. If only the first went, the next one would come to light
    // in later look-ups.
    const qsizetype removed = sections_.removeIf([&](const Section& s) { return s.hasHeader && s.folded == folded; });
    if (removed == 0)
        return true;
    // The sections behind the removed ones have moved up, so the stored positions no longer fit.
    sectionsIndexed_ = false;
    return AfterChange();
}

bool IniFile::DeleteKey(const QString& section, const QString& key)
{
    LoadIfDirect();
    if (RefuseWrite())
        return false;
    Section* found = FindSection(Fold(section));
    if (!found)
        return true;
    const QString folded = Fold(key);
    // Repeated lines of the key go together, or a later one would take over as its value. Only the
    // first section of the name is searched.
    const qsizetype removed = found->lines.removeIf([&](const Line& line) { return line.folded == folded; });
    if (removed == 0)
        return true;
    // Lines have moved up; the next look-up builds the index again.
    found->keysIndexed = false;
    return AfterChange();
}
