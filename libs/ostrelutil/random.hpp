// Random bits from the POSIX reentrant generator rand_r.
//
// One rand_r draw yields 31 bits; getBool hands them out lowest bit first.
// _seed is public on purpose: simulation code draws whole rand_r values on
// it, advancing the same sequence without touching the buffered bits.
#pragma once

#include <cstdint>

namespace ostrel {

class Random {
public:
    explicit Random(int seed) : _seed(static_cast<unsigned int>(seed)) {}

    bool getBool();

    unsigned int _seed;

private:
    std::uint32_t _bits = 0;
    std::int32_t _bitCount = 0;
};

} // namespace ostrel
