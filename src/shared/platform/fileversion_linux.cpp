/*
 * Embeds the program's version as marked text in the binary, finds such a mark in other files and
 * lists version information as text lines. The running version and the search tag are both cut
 * from one array, so writing and searching share one format. Files are scanned block by block, and
 * a candidate counts only once its text passes the four-number check.
 */
#include "shared/platform/fileversion.h"

#include <QFile>

#include <cstring>

#include "corvalo_version_config.h"

namespace {

// The marked version text that every build carries in its file. The marker's tag is only ever
// read from this array, so the file holds it once.
#define CORVALO_TEXT_OF(x) #x
// The extra step expands the argument first; applying # directly would give the macro's name
// instead of its number.
#define CORVALO_NUMBER_TEXT(x) CORVALO_TEXT_OF(x)
// The leading "\x01" is a literal of its own because a hex escape takes in every hex digit after
// it, and the "C" that follows is one.
[[gnu::used]] const char kVersionMarker[] =
    "\x01"
    "CorvaloFileVersion:" CORVALO_NUMBER_TEXT(CORVALO_VERSION_MAJOR) "." CORVALO_NUMBER_TEXT(
        CORVALO_VERSION_MINOR) "." CORVALO_NUMBER_TEXT(CORVALO_VERSION_PATCH) "." CORVALO_NUMBER_TEXT(CORVALO_VERSION_BUILD) "\x01";

QByteArray MarkerTag()
{
    const char* colon = std::strchr(kVersionMarker, ':');
    // The tag runs from the opening marker byte through the colon, so the version text starts
    // right behind it.
    return QByteArray(kVersionMarker, colon - kVersionMarker + 1);
}

// Four numbers of at most 16 bits each, joined by ".".
bool IsFileVersionText(const QByteArray& text)
{
    const QList<QByteArray> parts = text.split('.');
    if (parts.size() != 4)
        return false;
    for (const QByteArray& part : parts) {
        bool ok = false;
        const int number = part.toInt(&ok);
        if (!ok || part.isEmpty() || part.size() > 5 || number < 0 || number > 65535 || part.startsWith('+'))
            return false;
    }
    return true;
}

} // namespace

QString RunningFileVersionText()
{
    QByteArray text(kVersionMarker + MarkerTag().size());
    text.chop(1); // the closing marker byte
    return QString::fromLatin1(text);
}

QString GetFileVersionText(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray tag = MarkerTag();
    // Read in blocks that overlap by the longest marker so a marker across two blocks is found.
    constexpr qint64 kBlock = 1 << 20;
    // The longest valid text is 23 characters (four numbers of five digits and three dots), so 32
    // leaves room for it and the closing byte.
    const qsizetype overlap = tag.size() + 32;
    QByteArray window;
    while (true) {
        const QByteArray block = file.read(kBlock);
        if (block.isEmpty())
            break;
        window += block;
        qsizetype at = window.indexOf(tag);
        while (at >= 0) {
            const qsizetype start = at + tag.size();
            const qsizetype end = window.indexOf('\x01', start);
            // Leaving the loop here keeps `at` at the tag, so the window is cut to start there and
            // the next block completes the marker. At the end of the file the search moves on
            // instead.
            if (end < 0 && !file.atEnd())
                break; // the rest of this marker is in the next block
            if (end > start && end - start <= 32) {
                const QByteArray text = window.mid(start, end - start);
                if (IsFileVersionText(text))
                    return QString::fromLatin1(text);
            }
            // A rejected candidate does not end the search; it resumes just behind that tag.
            at = window.indexOf(tag, start);
        }
        if (at >= 0)
            window = window.mid(at);
        else if (window.size() > overlap)
            window = window.right(overlap);
    }
    return QString();
}

QList<VersionInfoItem> ProgramVersionInfo()
{
    const QString version = RunningFileVersionText();
    return {
        {QStringLiteral("Company Name"), QStringLiteral("Vardex")},
        {QStringLiteral("Description"), QStringLiteral("Live timing and scoring analysis")},
        {QStringLiteral("File Version"), version},
        {QStringLiteral("Internal Name"), QStringLiteral("corvalo")},
        {QStringLiteral("Copyright"), QStringLiteral("Licensed under the GPL-3.0-or-later")},
        {QStringLiteral("Original File Name"), QStringLiteral("corvalo")},
        {QStringLiteral("Product Name"), QStringLiteral("Corvalo")},
        {QStringLiteral("Product Version"), version},
    };
}

bool FormatVersionInfo(const QList<VersionInfoItem>& items, QStringList& list)
{
    list.clear();
    if (items.isEmpty()) {
        list.append(QStringLiteral("Version Info not found"));
        return true;
    }
    qsizetype size = 0;
    for (const VersionInfoItem& item : items)
        size += (item.label.size() + item.value.size() + 2) * 2;
    list.append(QStringLiteral("Size = %1").arg(size));
    for (const VersionInfoItem& item : items) {
        const QString value = item.value.trimmed();
        if (!value.isEmpty())
            list.append(item.label + QStringLiteral(" = ") + value);
    }
    return true;
}

bool LoadVersionInfo(QStringList& list)
{
    return FormatVersionInfo(ProgramVersionInfo(), list);
}
