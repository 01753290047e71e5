// Fixed-length bit vector stored in 64-bit words.
//
// The bits of the last word beyond size() are never kept at a defined value:
// filling, inversion and XOR touch whole words. Every whole-vector reading
// therefore masks the last word with _lastBinMask, while the single-bit
// accessors stay as cheap as a shift and do no index check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>

namespace ostrel {

class BoolVector {
public:
    BoolVector() = default;
    BoolVector(std::size_t size, bool value);
    BoolVector(const BoolVector& other);
    BoolVector(BoolVector&& other) noexcept;
    BoolVector& operator=(const BoolVector& other);
    BoolVector& operator=(BoolVector&& other) noexcept;
    ~BoolVector();

    // Gives an uninitialized vector its length and fills it with value.
    void initialize(std::size_t size, bool value);
    bool uninitialized() const { return _bins == nullptr; }

    bool get(std::size_t i) const { return ((_bins[i >> 6] >> (i & 63)) & 1U) != 0; }
    void set(std::size_t i, bool value)
    {
        const std::uint64_t bit = std::uint64_t(1) << (i & 63);
        if (value)
            _bins[i >> 6] |= bit;
        else
            _bins[i >> 6] &= ~bit;
    }
    void flip(std::size_t i) { _bins[i >> 6] ^= std::uint64_t(1) << (i & 63); }

    // Fills every word, including the bits past the end.
    void set(bool value);

    std::size_t countTrue() const;
    std::ptrdiff_t firstTrue() const;
    bool allTrue() const;
    bool allFalse() const;
    bool operator==(const BoolVector& v) const;

    void invert();
    BoolVector operator~() const;
    BoolVector& operator&=(const BoolVector& v);
    BoolVector& operator|=(const BoolVector& v);
    BoolVector& operator^=(const BoolVector& v);

    // v1 &= v2; then whether the intersection is empty.
    static bool intersectAndCheckEmpty(BoolVector& v1, const BoolVector& v2);

    friend std::ostream& operator<<(std::ostream& out, const BoolVector& v);

private:
    // Word count without the partially used last word (all words when the
    // mask is 0, i.e. when the size is a multiple of 64).
    std::size_t fullBins() const { return _lastBinMask == 0 ? _binCount : _binCount - 1; }

    std::size_t _size = 0;
    std::size_t _binCount = 0;
    std::uint64_t _lastBinMask = 0;
    std::uint64_t* _bins = nullptr;
};

} // namespace ostrel
