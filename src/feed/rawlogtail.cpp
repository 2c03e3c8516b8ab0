#include "feed/rawlogtail.h"

#include "feed/feedbuffer.h"
#include "shared/platform/plainfile.h"

#include <QFile>

#include <algorithm>
#include <vector>

namespace {

constexpr char kLogSeparator = char(0xA6);

// "$V¦N¦1¦<code>¦0¦0¦": the front of the program's own connection lines (SyntheticFeedLine).
bool IsProgramVersionLine(std::string_view line)
{
    constexpr std::string_view front("$V\xA6N\xA6"
                                     "1\xA6");
    if (!line.starts_with(front))
        return false;
    const size_t codeEnd = line.find(kLogSeparator, front.size());
    if (codeEnd == std::string_view::npos)
        return false;
    constexpr std::string_view zeros("\xA6"
                                     "0\xA6"
                                     "0\xA6");
    return line.substr(codeEnd).starts_with(zeros);
}

bool IsProgramLine(std::string_view line)
{
    return line.starts_with("***") || IsProgramVersionLine(line);
}

// The offsets at which lines of `text` start.
std::vector<size_t> LineStarts(std::string_view text)
{
    std::vector<size_t> starts;
    for (size_t at = 0; at < text.size();) {
        starts.push_back(at);
        const size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }
    return starts;
}

// Whether `text` ends with `piece`, which begins at a line start there.
bool EndsAtLineStart(std::string_view text, std::string_view piece)
{
    if (!text.ends_with(piece))
        return false;
    const size_t at = text.size() - piece.size();
    return at == 0 || text[at - 1] == '\n';
}

} // namespace

std::string FeedTextOfRawLog(std::string_view logText)
{
    std::string text;
    text.reserve(logText.size());
    for (size_t at = 0; at < logText.size();) {
        const size_t end = logText.find('\n', at);
        const size_t next = end == std::string_view::npos ? logText.size() : end + 1;
        const std::string_view line = logText.substr(at, next - at);
        if (!IsProgramLine(line))
            text.append(line);
        at = next;
    }
    return text;
}

RawLogTail RawLogTextPastMark(const QString& path, std::string_view mark)
{
    RawLogTail tail;
    if (mark.empty() || path.isEmpty())
        return tail;
    QFile file;
    if (!OpenPlainFile(file, path, QIODevice::ReadOnly, &tail.Problem))
        return tail;
    const qint64 size = file.size();
    const qint64 from = std::max<qint64>(0, size - qint64(RawLogTailReadLimit));
    if (!file.seek(from)) {
        tail.Problem = path + QStringLiteral(": ") + file.errorString();
        return tail;
    }
    const QByteArray bytes = file.read(size - from);
    std::string_view logText(bytes.constData(), size_t(bytes.size()));
    if (from > 0) {
        // The read began inside a line: the text starts at the next line.
        const size_t end = logText.find('\n');
        logText = end == std::string_view::npos ? std::string_view() : logText.substr(end + 1);
    }
    const std::string text = FeedTextOfRawLog(logText);
    const StoredTextEnd stored = FindStoredTextEnd(text, mark);
    tail.Places = stored.Places;
    if (stored.Places > 0)
        tail.Text = text.substr(stored.Length);
    return tail;
}

size_t LogTailNotFedAgain(std::string_view logTail, std::string_view fedText)
{
    // The lines this program logged again are the log's last ones, and they are the end of the
    // text fed on as well (the log holds every line received, the input buffer too). A line from
    // which the rest of the log ends the text fed on has every later line doing so as well: the
    // earliest one is searched by halves.
    const std::vector<size_t> starts = LineStarts(logTail);
    size_t low = 0, high = starts.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (EndsAtLineStart(fedText, logTail.substr(starts[middle])))
            high = middle;
        else
            low = middle + 1;
    }
    const size_t unstoredEnd = low < starts.size() ? starts[low] : logTail.size();
    // A server taken up again may begin with the last lines it sent before: the earliest line from
    // which the rest of what the killed program logged is the front of the text fed on.
    const std::string_view unstored = logTail.substr(0, unstoredEnd);
    for (size_t i = 0; i < low; ++i)
        if (fedText.starts_with(unstored.substr(starts[i])))
            return starts[i];
    return unstoredEnd;
}
