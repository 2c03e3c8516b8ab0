/*
 * Compares two values of one layout by content and fills in the serializer's exceptions.
 * CompareValues checks the type, then SameValue walks its compiled steps over both values at the
 * same offsets. A list step goes to SameList, which calls SameValue for the elements, so nested
 * lists are followed down. The first difference ends the walk.
 */
#include "sessiondb/veskdynamic.h"

#include "sessiondb/veskdynamicplan.h"

#include <cstring>
#include <string>

using namespace veskdynamic_detail;

namespace {

// A count of 70000 against a limit of 65535 gives "Invalid dynamic array size 70000 (max 65535)";
// text counts get the same wording.
std::string LimitMessage(int64_t len, int64_t maxLen)
{
    return "Invalid dynamic array size " + std::to_string(len) + " (max " + std::to_string(maxLen) + ")";
}

bool SameValue(const Plan& plan, const char* a, const char* b);

bool SameList(const TypeLayout& type, const char* a, const char* b)
{
    if (type.list.sharesData(a, b))
        return true;
    const qsizetype n = type.list.size(a);
    if (n != type.list.size(b))
        return false;
    // Fetching element 0 below needs a list that has one.
    if (n == 0)
        return true;
    const char* firstA = static_cast<const char*>(type.list.at(a, 0));
    const char* firstB = static_cast<const char*>(type.list.at(b, 0));
    const Plan& element = PlanFor(*type.element, firstA);
    if (!type.list.contiguous) {
        for (qsizetype i = 0; i < n; ++i)
            if (!SameValue(element, static_cast<const char*>(type.list.at(a, i)),
                           static_cast<const char*>(type.list.at(b, i))))
                return false;
        return true;
    }
    // One block compare is right only for elements without gaps: with a stride of 16 and 12 plain
    // bytes, the 4 bytes of padding could differ between equal values.
    if (element.rawSize == static_cast<uint32_t>(type.stride))
        return std::memcmp(firstA, firstB, static_cast<size_t>(n) * element.rawSize) == 0;
    for (qsizetype i = 0; i < n; ++i)
        if (!SameValue(element, firstA + i * type.stride, firstB + i * type.stride))
            return false;
    return true;
}

bool SameValue(const Plan& plan, const char* a, const char* b)
{
    if (a == b)
        return true;
    for (const Step& s : plan.steps) {
        const char* pa = a + s.offset;
        const char* pb = b + s.offset;
        switch (s.kind) {
        // Bytes decide, not numbers: 0.0 and -0.0 differ, while two NaNs with the same bits are
        // equal.
        case StepKind::Raw:
            if (std::memcmp(pa, pb, s.size) != 0)
                return false;
            break;
        case StepKind::Bool:
            if (*reinterpret_cast<const bool*>(pa) != *reinterpret_cast<const bool*>(pb))
                return false;
            break;
        case StepKind::Object:
            break; // no meaning in a file
        case StepKind::Text:
            if (*reinterpret_cast<const QString*>(pa) != *reinterpret_cast<const QString*>(pb))
                return false;
            break;
        case StepKind::Interned:
            if (*reinterpret_cast<const InternedText*>(pa) != *reinterpret_cast<const InternedText*>(pb))
                return false;
            break;
        // The runs lie out of line, so both are copied out before comparing; the buffers allow a
        // run of at most 256 bytes.
        case StepKind::Pooled: {
            uint8_t runA[256];
            uint8_t runB[256];
            ReadReservedRun(*s.type, pa, runA);
            ReadReservedRun(*s.type, pb, runB);
            if (std::memcmp(runA, runB, s.size) != 0)
                return false;
            break;
        }
        case StepKind::List:
            if (!SameList(*s.type, pa, pb))
                return false;
            break;
        // Raised only when the walk gets this far: an earlier difference has already returned
        // false.
        case StepKind::Unsupported:
            throw EVeskDynamicInvalidType(*s.type);
        }
    }
    return true;
}

} // namespace

EVeskDynamicInvalidType::EVeskDynamicInvalidType(const TypeLayout& type)
    : EVeskDynamic(std::string("Unsupported field type ") + TypeKindName(type)), TypeKind(TypeKindCode(type))
{
}

EVeskDynamicLimit::EVeskDynamicLimit(int64_t len, int64_t maxLen)
    : EVeskDynamic(LimitMessage(len, maxLen)), Len(len), MaxLen(maxLen)
{
}

EVeskDynamicWordLimit::EVeskDynamicWordLimit(int64_t len) : EVeskDynamicLimit(len, WordMax) {}

EVeskDynamicBudget::EVeskDynamicBudget(int64_t bytes, int64_t budget)
    : EVeskDynamic("the value's lists and texts take more than " + std::to_string(budget) + " bytes"), Bytes(bytes),
      Budget(budget)
{
}

bool TVeskDynamic::CompareValues(const void* a, const void* b, const TypeLayout& type)
{
    CheckTopLevel(type);
    // Steps hold offsets, not addresses, so a plan built from a serves b as well.
    return SameValue(PlanFor(type, a), static_cast<const char*>(a), static_cast<const char*>(b));
}
