// The process's resident memory as Linux reports it, for the benchmarks' peak-memory counters.
#pragma once

#include <fstream>
#include <string>

namespace bench {

// A line of /proc/self/status, in MiB ("VmHWM": the peak resident memory, "VmRSS": what is
// resident now).
inline double StatusMiB(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0) {
            return std::stod(line.substr(key.size() + 1)) / 1024.0;
        }
    }
    return 0.0;
}

// Makes the peak resident memory start again from what is resident now.
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace bench
