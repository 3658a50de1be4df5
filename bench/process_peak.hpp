#pragma once

// The peak memory of a benchmark's child process, which the child prints for the parent to read.

#include <fstream>
#include <string>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace kavro_engine::bench {

// The process's own peak resident size in kilobytes. On Linux ru_maxrss keeps the parent's peak across
// exec, so a child would report at least what the benchmark held when it started it: the high-water
// mark of the process's own memory (VmHWM) is taken instead where the system tells it. 0 on Windows.
inline long ownPeakResidentKilobytes()
{
#ifdef _WIN32
    return 0;
#else
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
#endif
}

} // namespace kavro_engine::bench
