#pragma once

// Feed fields that repeat the same few words on every message (flags, crossing statuses, session
// codes, line names) as texts shared with a text already held, instead of a new text each time.
// The texts are the same as FeedText gives; only their storage is shared.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string_view>

// A slot of a table of 2^bits slots for a short field's bytes: the tables that hand out texts and
// cars by the bytes of a field spread them by it.
inline size_t FeedFieldSlot(std::string_view field, int bits)
{
    uint64_t h = field.size() * 0x9E3779B97F4A7C15ull;
    for (const char c : field)
        h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    return static_cast<size_t>((h * 0xD6E8FEB86659FD93ull) >> (64 - bits));
}

// The field's text: `known` itself when the field is not empty and holds its characters (Latin-1),
// else FeedText of the field.
QString FeedTextLike(std::string_view field, const QString& known);

// The field's text; a field of one printable ASCII character shares one text per character.
QString FeedShortText(std::string_view field);

// The field's text, shared with the text given lately for the same bytes: car numbers and section
// names come back message after message, and each would otherwise be a new copy. A text that the
// records keep already (InternedText) is handed out as that kept text.
QString FeedRecentText(std::string_view field);
