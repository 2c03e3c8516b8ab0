// libFuzzer harness of one entry of fuzzentries.h, named by CORVALO_FUZZ_ENTRY at build time.

#include "fuzzentries.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool known = RunFuzzEntry(CORVALO_FUZZ_ENTRY, {});
    if (!known)
        std::abort();
    RunFuzzEntry(CORVALO_FUZZ_ENTRY, std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
