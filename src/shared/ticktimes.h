#pragma once

// How long the display tick's steps and each window's refresh take, for finding what holds up the
// event loop. Only with CORVALO_TICK_TIMES set in the environment: then every timed piece of work
// is noted under its name, and at the program's end one line per name goes to the standard error
// (times noted, total, longest, how many took over 50 ms). Unset, a timed scope costs one test of a
// flag.

#include <chrono>
#include <string>

class QObject;

namespace ticktimes {

bool Enabled();
// Notes `seconds` under `name`.
void Note(const std::string& name, double seconds);

// `prefix`, the object's class name and its object name when the times are noted (else nothing).
std::string ClassName(const char* prefix, const QObject* object);

// Notes the time from its construction to its end under `name` (when enabled).
class Scope
{
public:
    template <class Name> explicit Scope(Name&& name) : on_(Enabled())
    {
        if (!on_)
            return;
        name_ = std::string(name);
        start_ = std::chrono::steady_clock::now();
    }
    ~Scope()
    {
        if (on_)
            Note(name_, std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count());
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    bool on_;
    std::string name_;
    std::chrono::steady_clock::time_point start_;
};

} // namespace ticktimes
