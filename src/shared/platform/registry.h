#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The current user's registry: a tree of keys holding named string and binary values.
//
// Keys are kept in ini files in the user's settings folder. A key path has "\" between its parts
// (a leading "\" is allowed) and starts with "Software\<maker>\<product>": that product key is the
// file <settings folder>/<maker>/<product>.ini, and every key below it is a section named by the
// rest of its path ("0.1.0.0", "Application", "Window\Layout"); the product key's own values are
// in the section "[]". Binary values are stored as "hex:" followed by their bytes in hexadecimal,
// separated by commas. Key and value names compare without regard to case. Every call reads the
// file afresh and every change writes it at once, so processes may share it.
class UserRegistry
{
public:
    // The file that holds the product key of a key path, or the empty text for a path that is not
    // below "Software\<maker>\<product>" or whose parts cannot name a file.
    static QString FileOfKey(const QString& keyPath);

    // The names of the direct subkeys in the order of the registry: without regard to case.
    QStringList SubKeyNames(const QString& keyPath) const;
    bool KeyExists(const QString& keyPath) const;
    bool ValueExists(const QString& keyPath, const QString& name) const;

    // The empty text (or no bytes) when the value is absent.
    QString ReadString(const QString& keyPath, const QString& name) const;
    QByteArray ReadBinary(const QString& keyPath, const QString& name) const;

    // Each change creates the key when it is absent; false when the file cannot be written.
    bool WriteString(const QString& keyPath, const QString& name, const QString& value);
    bool WriteBinary(const QString& keyPath, const QString& name, const QByteArray& value);
    // Deletes the key with all its values and subkeys. True also when it did not exist.
    bool DeleteKey(const QString& keyPath);
    bool DeleteValue(const QString& keyPath, const QString& name);

    const QString& ErrorString() const { return error_; }

private:
    mutable QString error_;
};
