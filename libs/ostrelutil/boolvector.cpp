/*
 * Implements the fixed-length bit vector. Construction and initialize() size the word array and
 * set the tail mask. The whole-vector queries mask off the unused top bits of the last word
 * through fullBins() and _lastBinMask. The bitwise operators work word by word and require both
 * vectors to have the same length.
 */
#include "boolvector.hpp"

#include <cassert>
#include <cstring>
#include <utility>

namespace ostrel {

BoolVector::BoolVector(std::size_t size, bool value)
{
    // A size of 0 leaves the vector uninitialized, with no word array, so initialize() may still
    // be called on it later.
    if (size != 0)
        initialize(size, value);
}

BoolVector::BoolVector(const BoolVector& other)
    : _size(other._size), _binCount(other._binCount), _lastBinMask(other._lastBinMask)
{
    // Copying an uninitialized vector leaves _bins null, so uninitialized() stays true on the
    // copy.
    if (_binCount != 0) {
        _bins = new std::uint64_t[_binCount];
        std::memcpy(_bins, other._bins, _binCount * sizeof(std::uint64_t));
    }
}

// Moves exist so that containers of vectors (one row per literal in the
// preprocessor) relocate rows without copying their words.
BoolVector::BoolVector(BoolVector&& other) noexcept
    : _size(other._size), _binCount(other._binCount), _lastBinMask(other._lastBinMask), _bins(other._bins)
{
    // Clearing the source leaves it uninitialized, so its destructor frees nothing and
    // initialize() may be called on it again.
    other._size = 0;
    other._binCount = 0;
    other._lastBinMask = 0;
    other._bins = nullptr;
}

BoolVector& BoolVector::operator=(const BoolVector& other)
{
    if (this == &other)
        return *this;
    // The word array is reused when the word counts match; sizes 70 and 100, for example, both
    // need two words. Otherwise the array is replaced, and a source with no words leaves this
    // vector uninitialized.
    if (_binCount != other._binCount) {
        delete[] _bins;
        _bins = other._binCount != 0 ? new std::uint64_t[other._binCount] : nullptr;
        _binCount = other._binCount;
    }
    _size = other._size;
    _lastBinMask = other._lastBinMask;
    if (_binCount != 0)
        std::memcpy(_bins, other._bins, _binCount * sizeof(std::uint64_t));
    return *this;
}

BoolVector& BoolVector::operator=(BoolVector&& other) noexcept
{
    // Swapping hands the old array to other, whose destructor releases it.
    std::swap(_size, other._size);
    std::swap(_binCount, other._binCount);
    std::swap(_lastBinMask, other._lastBinMask);
    std::swap(_bins, other._bins);
    return *this;
}

BoolVector::~BoolVector() { delete[] _bins; }

void BoolVector::initialize(std::size_t size, bool value)
{
    assert(uninitialized());
    assert(size > 0);
    _size = size;
    // Example: size 70 gives 1 full word plus 6 extra bits, so _binCount is 2 and _lastBinMask is
    // 0x3F. Size 128 gives 2 words and mask 0, meaning the last word is fully used.
    _binCount = size / 64;
    const std::size_t additionalBits = size % 64;
    if (additionalBits != 0) {
        ++_binCount;
        assert(additionalBits > 0);
        _lastBinMask = (std::uint64_t(1) << additionalBits) - 1;
    } else {
        _lastBinMask = 0;
    }
    _bins = new std::uint64_t[_binCount];
    // Filling with 0xFF sets every bit, including the ones past size.
    std::memset(_bins, value ? 0xFF : 0x00, _binCount * sizeof(std::uint64_t));
}

void BoolVector::set(bool value)
{
    assert(_binCount != 0);
    std::memset(_bins, value ? 0xFF : 0x00, _binCount * sizeof(std::uint64_t));
}

std::size_t BoolVector::countTrue() const
{
    std::size_t count = 0;
    const std::size_t full = fullBins();
    for (std::size_t b = 0; b < full; ++b)
        count += static_cast<std::size_t>(__builtin_popcountll(_bins[b]));
    // Only the bits of the partial last word within the mask are counted, so bits past size left
    // set by a fill or inversion add nothing.
    if (full != _binCount)
        count += static_cast<std::size_t>(__builtin_popcountll(_bins[full] & _lastBinMask));
    return count;
}

std::ptrdiff_t BoolVector::firstTrue() const
{
    const std::size_t full = fullBins();
    for (std::size_t b = 0; b < full; ++b)
        if (_bins[b] != 0)
            return static_cast<std::ptrdiff_t>(64 * b + __builtin_ctzll(_bins[b]));
    if (full != _binCount) {
        const std::uint64_t last = _bins[full] & _lastBinMask;
        if (last != 0)
            return static_cast<std::ptrdiff_t>(64 * full + __builtin_ctzll(last));
    }
    // No bit in range is set, which also covers a vector with no words.
    return -1;
}

bool BoolVector::allTrue() const
{
    const std::size_t full = fullBins();
    for (std::size_t b = 0; b < full; ++b)
        if (_bins[b] != ~std::uint64_t(0))
            return false;
    // A mask of 0 means the last word was already checked whole in the loop; for a vector with no
    // words both checks pass and the answer is true.
    if (_lastBinMask == 0)
        return true;
    assert(_binCount >= 1);
    return (_bins[full] & _lastBinMask) == _lastBinMask;
}

bool BoolVector::allFalse() const
{
    const std::size_t full = fullBins();
    for (std::size_t b = 0; b < full; ++b)
        if (_bins[b] != 0)
            return false;
    if (_lastBinMask == 0)
        return true;
    assert(_binCount >= 1);
    return (_bins[full] & _lastBinMask) == 0;
}

bool BoolVector::operator==(const BoolVector& v) const
{
    // Equal lengths imply equal word counts and masks, so this vector's fullBins() serves for
    // both.
    if (_size != v._size)
        return false;
    const std::size_t full = fullBins();
    for (std::size_t b = 0; b < full; ++b)
        if (_bins[b] != v._bins[b])
            return false;
    if (_lastBinMask == 0)
        return true;
    assert(_binCount >= 1);
    // XOR exposes the differing bits, and the mask drops those beyond size.
    return ((_bins[full] ^ v._bins[full]) & _lastBinMask) == 0;
}

void BoolVector::invert()
{
    // Whole words are inverted, so bits past size change too; the whole-vector readers mask them
    // out.
    for (std::size_t b = 0; b < _binCount; ++b)
        _bins[b] = ~_bins[b];
}

BoolVector BoolVector::operator~() const
{
    BoolVector result(*this);
    result.invert();
    return result;
}

BoolVector& BoolVector::operator&=(const BoolVector& v)
{
    // Equal lengths give both vectors the same word count, which the loop relies on.
    assert(_size == v._size);
    for (std::size_t b = 0; b < _binCount; ++b)
        _bins[b] &= v._bins[b];
    return *this;
}

BoolVector& BoolVector::operator|=(const BoolVector& v)
{
    assert(_size == v._size);
    for (std::size_t b = 0; b < _binCount; ++b)
        _bins[b] |= v._bins[b];
    return *this;
}

BoolVector& BoolVector::operator^=(const BoolVector& v)
{
    assert(_size == v._size);
    for (std::size_t b = 0; b < _binCount; ++b)
        _bins[b] ^= v._bins[b];
    return *this;
}

bool BoolVector::intersectAndCheckEmpty(BoolVector& v1, const BoolVector& v2)
{
    assert(v1._size == v2._size);
    v1 &= v2;
    return v1.allFalse();
}

std::ostream& operator<<(std::ostream& out, const BoolVector& v)
{
    // Bit 0 is printed first, one character per bit: a 3-bit vector with only bit 0 set prints
    // 100.
    for (std::size_t i = 0; i < v._size; ++i)
        out << (v.get(i) ? '1' : '0');
    return out;
}

} // namespace ostrel
