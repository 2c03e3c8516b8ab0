#pragma once

// The message-type decoders that the dispatch table calls, one per type, each in its own file.

#include "feed/feeddispatch.h"

// $V: the feed and protocol versions.
int32_t DecodeVersion(FeedContext& context);
