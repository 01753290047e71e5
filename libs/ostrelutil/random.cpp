/*
 * getBool returns one buffered bit per call, drawing a fresh 31-bit rand_r value only when the
 * buffer is empty.
 */
#include "random.hpp"

#include <cstdlib>

namespace ostrel {

bool Random::getBool()
{
    if (_bitCount != 0) {
        --_bitCount;
        const bool bit = (_bits & 1U) != 0;
        _bits >>= 1;
        return bit;
    }
    const auto r = static_cast<std::uint32_t>(rand_r(&_seed));
    _bits = r >> 1;
    _bitCount = 30;
    return (r & 1U) != 0;
}

} // namespace ostrel
