#pragma once

// Feed fields that repeat the same few words on every message (flags, crossing statuses, session
// codes, line names) as texts shared with a text already held, instead of a new text each time.
// The texts are the same as FeedText gives; only their storage is shared.

#include <QString>

#include <string_view>

// The field's text: `known` itself when the field is not empty and holds its characters (Latin-1),
// else FeedText of the field.
QString FeedTextLike(std::string_view field, const QString& known);

// The field's text; a field of one printable ASCII character shares one text per character.
QString FeedShortText(std::string_view field);

// The field's text, shared with the text given lately for the same bytes: car numbers and section
// names come back message after message, and each would otherwise be a new copy. A text that the
// records keep already (InternedText) is handed out as that kept text.
QString FeedRecentText(std::string_view field);
