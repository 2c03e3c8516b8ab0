/*
 * Gathers durations under their names in one process-wide table and prints it to the standard
 * error when it is destroyed at the program's end. Scope calls Note from its destructor only when
 * Enabled was true at its construction; Note itself tests nothing. A mutex guards the table, so
 * several threads may note at once.
 */
#include "shared/ticktimes.h"

#include <QObject>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace ticktimes {
namespace {

struct Figures
{
    long Count = 0;
    double Total = 0;
    // In seconds; only the printing turns it into milliseconds.
    double Longest = 0;
    long Over50ms = 0;
};

// The figures by name, printed when the program ends.
class TickLog
{
public:
    ~TickLog()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (figures_.empty())
            return;
        std::fprintf(stderr, "tick times: name, count, total s, longest ms, over 50 ms\n");
        for (const auto& [name, f] : figures_)
            std::fprintf(stderr, "tick times: %s %ld %.3f %.1f %ld\n", name.c_str(), f.Count, f.Total,
                         f.Longest * 1000.0, f.Over50ms);
    }
    void Note(const std::string& name, double seconds)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // A new name is inserted here with all its figures at zero.
        Figures& f = figures_[name];
        ++f.Count;
        f.Total += seconds;
        f.Longest = std::max(f.Longest, seconds);
        if (seconds > 0.05)
            ++f.Over50ms;
    }

private:
    std::mutex mutex_;
    std::map<std::string, Figures> figures_;
};

TickLog& TheLog()
{
    static TickLog log;
    return log;
}

} // namespace

bool Enabled()
{
    // Read once, at the first call: a later change of the environment has no effect, and the
    // variable's value is not looked at.
    static const bool enabled = std::getenv("CORVALO_TICK_TIMES") != nullptr;
    return enabled;
}

std::string ClassName(const char* prefix, const QObject* object)
{
    if (!Enabled())
        return {};
    if (!object)
        return std::string(prefix) + "window";
    return std::string(prefix) + object->metaObject()->className() + " " + object->objectName().toStdString();
}

void Note(const std::string& name, double seconds)
{
    TheLog().Note(name, seconds);
}

} // namespace ticktimes
