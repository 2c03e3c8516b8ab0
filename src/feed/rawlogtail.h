#pragma once

// The feed text a raw feed log holds past the end of what the session database stores.
//
// A program killed mid-session has written every received line to its raw log before decoding it,
// but the lines of its last drains may not have reached the database. The database stores the end
// of the text of its last commit (FeedTail, a DecodedTail mark); the log's feed text that follows
// that mark is what the killed program received and never stored. A restore decodes it before the
// feed goes on.

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

// The log's text without the lines the program wrote itself: its notes ("*** ...") and its own
// "$V" connection lines ("$V¦N¦1¦<code>¦0¦0¦<text>"), which never went through the input buffer.
// What is left is the text as the input buffer received it. Only whole lines are looked at; a
// last line without its CR LF is kept as it is.
std::string FeedTextOfRawLog(std::string_view logText);

// The most of a log's end that is read for its text past the mark.
inline constexpr size_t RawLogTailReadLimit = size_t(96) << 20;

// The feed text a raw log holds past the stored text's mark.
struct RawLogTail
{
    std::string Text;  // the log's feed text past the last place of the mark
    size_t Places = 0; // how often the mark occurs: 0 not found, more than 1 ambiguous
    QString Problem;   // why the log was not read (not a plain file, cannot be opened); empty when read
};

// Reads the end of the raw log `path` (up to RawLogTailReadLimit bytes, from a line start) and
// returns its feed text (FeedTextOfRawLog) past the last place `mark` is found (FindStoredTextEnd:
// a mark found more than once is placed at its last place, so no stored line is handed back).
// The log is read only as the program's own plain file: a link, a FIFO or anything else at the
// path is not opened (Problem says so). No text when the mark is empty or the log does not hold
// it.
RawLogTail RawLogTextPastMark(const QString& path, std::string_view mark);

// How much of the front of `logTail` (whole lines) is not in `fedText` too, the text fed on after
// the restore. The program started again may have appended to the same log what it then received
// (the log's last lines, which end `fedText` as well), and a server taken up again may first send the
// last lines it sent before (the end of what the killed program logged, again at the front of
// `fedText`): both are left to `fedText`. The result is the offset in `logTail` where the lines
// that only the log holds end.
size_t LogTailNotFedAgain(std::string_view logTail, std::string_view fedText);
