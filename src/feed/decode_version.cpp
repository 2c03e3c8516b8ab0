#include "feed/decoders.h"

#include "feed/feedresult.h"
#include "feed/tallyrig.h"

namespace {

QByteArray Bytes(std::string_view field)
{
    return QByteArray(field.data(), static_cast<qsizetype>(field.size()));
}

} // namespace

// Field 4 and field 5 are the feed version's major and minor parts, field 7 the protocol
// version. A short line (such as the program's own connection lines in raw logs) empties what it
// lacks, so the protocol version then counts as older than any.
int32_t DecodeVersion(FeedContext& context)
{
    const FeedFields& fields = context.Message;
    TTallyrig& tallyrig = context.Tallyrig;
    tallyrig.FeedVersion = Bytes(fields[4]) + '.' + Bytes(fields[5]);
    tallyrig.ProtocolVersion = Bytes(fields[7]);
    return FeedResult::None;
}
