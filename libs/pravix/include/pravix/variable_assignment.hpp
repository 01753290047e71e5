// A partial assignment of graph variables: two bits per variable (0
// unassigned, 1 true, 2 false), 32 variables per 64-bit word. Variables whose
// word lies beyond `_wordCount` read as unassigned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pravix {

class VariableAssignment {
public:
    enum Value : unsigned { Unassigned = 0, True = 1, False = 2 };

    explicit VariableAssignment(std::size_t variables = 0) { _words.reserve(variables / 32 + 1); }

    Value get(std::size_t v) const {
        if (v / 32 >= _wordCount)
            return Unassigned;
        return static_cast<Value>((_words[v / 32] >> (2 * (v % 32))) & 3u);
    }

    void set(std::size_t v, Value value) {
        const std::size_t w = v / 32;
        const unsigned shift = 2 * (v % 32);
        if (value == Unassigned) {
            if (w >= _wordCount)
                return;
            _words[w] &= ~(std::uint64_t(3) << shift);
            // Trim trailing empty words so that an assignment that lost its
            // last value compares and merges like an empty one.
            if (w + 1 == _wordCount)
                while (_wordCount > 0 && _words[_wordCount - 1] == 0)
                    --_wordCount;
            return;
        }
        if (_words.size() < w + 1)
            _words.resize(w + 1, 0);
        _words[w] = (_words[w] & ~(std::uint64_t(3) << shift)) | (std::uint64_t(value) << shift);
        // Words beyond `_wordCount` are always 0 (trimming stops at a non-zero word).
        if (_wordCount < w + 1)
            _wordCount = w + 1;
    }

    bool isCompatible(const VariableAssignment& o) const {
        const std::size_t n = _wordCount < o._wordCount ? _wordCount : o._wordCount;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t both = _words[i] | o._words[i];
            // A pair of bits reads 3 exactly when one side is true and the other false.
            if ((both & (both >> 1) & 0x5555555555555555ull) != 0)
                return false;
        }
        return true;
    }

    void merge(const VariableAssignment& o) {
        if (o._wordCount > _wordCount) {
            _words.resize(o._wordCount, 0);
            for (std::size_t i = _wordCount; i < o._wordCount; ++i)
                _words[i] = 0;
            _wordCount = o._wordCount;
        }
        for (std::size_t i = 0; i < o._wordCount; ++i)
            _words[i] |= o._words[i];
    }

    std::size_t wordCount() const { return _wordCount; }

private:
    std::vector<std::uint64_t> _words;
    std::size_t _wordCount = 0;
};

} // namespace pravix
