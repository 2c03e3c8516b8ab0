#pragma once

// Assignment of a text that is often the very text already held: a car's flag at each of its
// crossings, a timing line's name. QString's assignment counts a reference up on the new text's
// storage and down on the old one's, two locked instructions on memory shared by every record
// that holds the text, even when both are the same storage.

#include <QString>

// `to = from`, left out when `to` already holds the same storage (then the two are one value).
inline void AssignText(QString& to, const QString& from)
{
    if (!to.isSharedWith(from) || to.constData() != from.constData() || to.size() != from.size())
        to = from;
}
