#pragma once

// The memory of the benchmark process, from /proc/self.

#include <malloc.h>

#include <fstream>
#include <string>

// A line "<key>: <n> kB" of /proc/self/status (VmRSS, VmHWM), in megabytes; -1 when it is not there.
inline double StatusMegabytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::stod(line.substr(key.size() + 1)) / 1024.0;
    return -1.0;
}

// Lets the highest resident size (VmHWM) start again from the present one. The heap's free memory
// is handed back to the system first: memory freed by earlier work but still resident would
// otherwise take new allocations without raising the peak.
inline bool ResetPeak()
{
    malloc_trim(0);
    std::ofstream refs("/proc/self/clear_refs");
    refs << "5";
    return bool(refs.flush());
}
