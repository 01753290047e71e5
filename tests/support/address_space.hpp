// Caps the process's address space (RLIMIT_AS) at what it maps now plus
// `room` bytes, for tests of what happens when memory runs out.
#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <fstream>
#include <string>

namespace testsupport {

inline void limitAddressSpace(std::size_t room) {
    std::ifstream status("/proc/self/status");
    std::string key;
    std::size_t kilobytes = 0;
    while (status >> key)
        if (key == "VmSize:") {
            status >> kilobytes;
            break;
        }
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = kilobytes * 1024 + room;
    setrlimit(RLIMIT_AS, &limit);
}

} // namespace testsupport
