/*
 * Finds the line of /proc/self/status that starts with the chosen key and returns the digits after
 * it, in the kilobytes the file gives. An out-of-range kind, an unreadable file, a missing key, a
 * line without digits or a value above 32 bits all give 0.
 */
#include "process/memory.hpp"

#include <cctype>
#include <fstream>
#include <string>

unsigned getMemoryUsage(unsigned kind)
{
    static const char* const keys[] = {"VmSize:", "VmPeak:", "VmRSS:", "VmHWM:"};
    if (kind >= sizeof keys / sizeof keys[0]) return 0;
    const std::string key = keys[kind];

    std::ifstream status("/proc/self/status");
    if (!status) return 0;
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, key.size(), key) != 0) continue;
        // The value follows the key and blanks, and is followed by its unit.
        unsigned long long value = 0;
        std::size_t pos = key.size();
        while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
        bool any = false;
        for (; pos < line.size() && std::isdigit(static_cast<unsigned char>(line[pos])); ++pos) {
            value = value * 10 + static_cast<unsigned>(line[pos] - '0');
            // Checked after every digit, so the 64-bit accumulator stays below 10 × 0xffffffff +
            // 10 and cannot wrap; a figure too large for unsigned gives 0 instead of a truncated
            // number.
            if (value > 0xffffffffULL) return 0;
            any = true;
        }
        return any ? static_cast<unsigned>(value) : 0;
    }
    return 0;
}
