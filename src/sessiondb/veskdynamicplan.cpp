/*
 * Compiles type layouts into flat lists of steps and keeps them for the life of the process.
 * PlanFor looks in the thread's own index, then in the shared map under a lock, and builds a
 * missing plan with AddSteps, which unrolls records and static arrays in file order. MinimumOf
 * adds to each list step the lower bound against which the reader checks a count.
 */
#include "sessiondb/veskdynamicplan.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace veskdynamic_detail {

namespace {

// Texts and lists are counted apart from bytes because their count widths depend on the options,
// while a plan serves all options. A record of 8 plain bytes, a text and a list needs at least 8 +
// 4 + 8 = 20 bytes by default and 8 + 2 + 2 = 12 with word counts. List elements are not visited,
// since a list may be empty.
MinimumSize MinimumOf(const TypeLayout& type)
{
    MinimumSize m;
    switch (type.kind) {
    case FieldKind::Text:
        m.texts = 1;
        break;
    case FieldKind::List:
        m.lists = 1;
        break;
    case FieldKind::Variant:
        break;
    case FieldKind::Record:
        for (const FieldLayout& f : type.fields) {
            const MinimumSize inner = MinimumOf(*f.type);
            m.bytes += inner.bytes;
            m.texts += inner.texts;
            m.lists += inner.lists;
        }
        break;
    case FieldKind::StaticArray: {
        const MinimumSize inner = MinimumOf(*type.element);
        m.bytes = inner.bytes * type.count;
        m.texts = inner.texts * type.count;
        m.lists = inner.lists * type.count;
        break;
    }
    default:
        m.bytes = type.size;
        break;
    }
    return m;
}

// Steps are in file order, so only the last one can grow. Bytes at offset 0 (4 long) and offset 4
// (8 long) become one step of 12; if the second began at 8, the gap in memory would need a new
// step.
void AddRaw(std::vector<Step>& steps, uint32_t offset, uint32_t size)
{
    if (!steps.empty() && steps.back().kind == StepKind::Raw && steps.back().offset + steps.back().size == offset) {
        steps.back().size += size;
        return;
    }
    Step s;
    s.offset = offset;
    s.size = size;
    steps.push_back(s);
}

void AddSteps(const TypeLayout& type, const char* at, const char* root, std::vector<Step>& steps)
{
    Step s;
    s.offset = static_cast<uint32_t>(at - root);
    s.type = &type;
    switch (type.kind) {
    case FieldKind::Record:
        for (const FieldLayout& f : type.fields)
            AddSteps(*f.type, static_cast<const char*>(f.member(at)), root, steps);
        return;
    case FieldKind::StaticArray:
        for (int i = 0; i < type.count; ++i)
            AddSteps(*type.element, at + static_cast<std::ptrdiff_t>(i) * type.stride, root, steps);
        return;
    case FieldKind::Bool:
        s.kind = StepKind::Bool;
        break;
    case FieldKind::ObjectRef:
        s.kind = StepKind::Object;
        break;
    case FieldKind::Text:
        s.kind = type.interned ? StepKind::Interned : StepKind::Text;
        break;
    case FieldKind::List:
        // The element type is not unrolled here; its plan is looked up when a list is walked.
        s.kind = StepKind::List;
        s.element = MinimumOf(*type.element);
        break;
    // Compiling does not fail on such a member; the walk raises when it comes to this step.
    case FieldKind::Variant:
        s.kind = StepKind::Unsupported;
        break;
    case FieldKind::Bytes:
        if (type.poolStart < 0) {
            AddRaw(steps, s.offset, static_cast<uint32_t>(type.size));
            return;
        }
        s.kind = StepKind::Pooled;
        s.size = static_cast<uint32_t>(type.size);
        break;
    default:
        AddRaw(steps, s.offset, static_cast<uint32_t>(type.size));
        return;
    }
    steps.push_back(s);
}

} // namespace

void CheckTopLevel(const TypeLayout& type)
{
    switch (type.kind) {
    case FieldKind::Record:
    case FieldKind::StaticArray:
    case FieldKind::Bytes:
    case FieldKind::List:
    case FieldKind::Text:
        return;
    default:
        throw EVeskDynamicInvalidType(type);
    }
}

const Plan& PlanFor(const TypeLayout& type, const void* instance)
{
    // Each thread keeps its own index of the shared plans, so a lookup takes no lock.
    thread_local std::unordered_map<const TypeLayout*, const Plan*> known;
    if (auto it = known.find(&type); it != known.end())
        return *it->second;

    static std::mutex mutex;
    static std::unordered_map<const TypeLayout*, std::unique_ptr<Plan>> plans;
    // Held while the plan is built, so threads that arrive together build it once. AddSteps must
    // not call PlanFor, which would take this lock again.
    std::lock_guard<std::mutex> lock(mutex);
    std::unique_ptr<Plan>& plan = plans[&type];
    if (!plan) {
        plan = std::make_unique<Plan>();
        const char* base = static_cast<const char*>(instance);
        AddSteps(type, base, base, plan->steps);
        const std::vector<Step>& steps = plan->steps;
        if (steps.size() == 1 && steps[0].kind == StepKind::Raw && steps[0].offset == 0)
            plan->rawSize = steps[0].size;
    }
    // The plan is owned through a pointer and not changed after this, so its address stays good
    // when the map grows and later lookups can read it without the lock.
    known.emplace(&type, plan.get());
    return *plan;
}

} // namespace veskdynamic_detail
