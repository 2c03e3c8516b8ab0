#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// A settings file in plain ini form: "[Section]" lines and "key=value" lines.
//
// - Section and key names are compared without regard to case and without surrounding blanks.
// - Values are kept byte for byte: no lists, quotes, escapes or special sections. Blanks around
//   the "=" are dropped when a file is read; a value is written as "key=value" with no blanks.
// - Lines that are not touched are written back exactly as they were read (comments, blank
//   lines, blanks, the case of names, the line ends: a file with CR LF keeps CR LF).
// - Texts are stored as UTF-8; a stored value that is not valid UTF-8 is read as Latin-1.
// - Integers are signed decimal text ("$FF" and "0xFF" are read too), booleans "1" and "0"
//   (any integer other than 0 reads as true), decimal numbers use "." whatever the locale
//   ("," is accepted when reading a number that has no ".").
// - Every read takes a default, which the caller passes as its current value, so a missing key
//   or a value that is not a number changes nothing.
// - A section or key name that would break the file (a line break, "]" in a section name, "=" in
//   a key name, a key name starting with "[" or ";", an empty key name) and a value holding a line
//   break are rejected: the write returns false and changes nothing.
//
// Buffered mode reads the file once, keeps every change in memory and writes the file out on
// UpdateFile(). Direct mode reads the file again before every call and writes it after every
// change, so several objects and processes may share one file.
//
// A file larger than the object's cap (DefaultMaxBytes unless its reader names another) is not
// read: it reads as empty, ErrorString() says why, and every write is refused, so the file is
// never replaced by what little the program would write into an empty one.
class IniFile
{
public:
    enum class Mode { Buffered, Direct };

    // The cap of a file whose reader names none: larger than any settings file the program writes.
    static constexpr qint64 DefaultMaxBytes = qint64(16) << 20;

    explicit IniFile(const QString& fileName, Mode mode = Mode::Buffered, qint64 maxBytes = DefaultMaxBytes);

    const QString& FileName() const { return fileName_; }
    Mode FileMode() const { return mode_; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    int64_t ReadInt64(const QString& section, const QString& key, int64_t defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    double ReadFloat(const QString& section, const QString& key, double defaultValue) const;

    // Each write returns false when a name or the value is rejected or, in direct mode, when the
    // file cannot be written (ErrorString() tells why).
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInteger(const QString& section, const QString& key, int value);
    bool WriteInt64(const QString& section, const QString& key, int64_t value);
    bool WriteBool(const QString& section, const QString& key, bool value);
    bool WriteFloat(const QString& section, const QString& key, double value);

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    // The key names of a section in file order (a name that appears twice is listed once).
    QStringList ReadSection(const QString& section) const;
    // The section names in file order.
    QStringList ReadSections() const;
    // The "key=value" lines of a section in file order.
    QStringList ReadSectionValues(const QString& section) const;

    bool EraseSection(const QString& section);
    // Adds the section with no keys when it does not exist (a header line at the end).
    bool AddSection(const QString& section);
    bool DeleteKey(const QString& section, const QString& key);

    // Buffered mode: writes the file out when anything changed since it was read or written.
    // Direct mode: nothing is pending, returns true.
    bool UpdateFile();
    // Forgets unsaved changes and reads the file again.
    void Reload();
    bool IsModified() const { return modified_; }
    const QString& ErrorString() const { return error_; }
    // The file was larger than the cap and not read (see the class comment).
    bool TooLarge() const { return tooLarge_; }
    // The message for a file above its cap: its name, the cap and that it is not read.
    static QString TooLargeMessage(const QString& fileName, qint64 maxBytes);
    // Builds every look-up index now: afterwards the object may be read from several threads at
    // once as long as nobody writes it.
    void PrepareLookups() const;

    // The file as it would be written now.
    QByteArray ToBytes() const;

    static bool IsValidSectionName(const QString& name);
    static bool IsValidKeyName(const QString& name);

private:
    struct Line
    {
        QByteArray raw;   // the line as it is written, without its line end
        QString folded;   // folded key name; empty for comments, blank and other lines
        QByteArray value; // the value bytes of a key line, blanks around it dropped
    };
    struct Section
    {
        QString name;
        QString folded;
        bool hasHeader = false; // false only for the lines before the first section line
        QList<Line> lines;
        // Folded key name -> index in `lines` of its first line, built on the first look-up and
        // dropped when lines are removed, so a look-up does not walk the section.
        mutable QHash<QString, qsizetype> keys;
        mutable bool keysIndexed = false;
    };

    void Load() const;
    void LoadIfDirect() const;
    bool Store();
    bool AfterChange();
    // True (with the message in error_) when the file was not read for its size.
    bool RefuseWrite();
    Section* AppendSection(const QString& section);
    const Section* FindSection(const QString& folded) const;
    Section* FindSection(const QString& folded);
    QList<const Line*> KeyLines(const QString& section) const;
    static const Line* FindKey(const Section& section, const QString& folded);
    static qsizetype FindKeyIndex(const Section& section, const QString& folded);
    qsizetype FindSectionIndex(const QString& folded) const;
    const QByteArray* FindValue(const QString& section, const QString& key) const;
    bool WriteBytes(const QString& section, const QString& key, const QByteArray& value);

    QString fileName_;
    Mode mode_;
    qint64 maxBytes_;
    mutable bool tooLarge_ = false;
    mutable QList<Section> sections_;
    // Folded section name -> index in sections_ of the first section of that name (built on the
    // first look-up, dropped when sections are removed or the file is read again).
    mutable QHash<QString, qsizetype> sectionIndex_;
    mutable bool sectionsIndexed_ = false;
    mutable QByteArray lineEnd_ = "\n";
    mutable bool bom_ = false;
    mutable bool modified_ = false;
    mutable QString error_;
};
