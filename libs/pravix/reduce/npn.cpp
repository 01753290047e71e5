// The NPN table is derived, not stored: walking the tables upwards, the first
// one not yet classified is the smallest of a new class, hence its canonical
// function, and every other member is reached from it by one of the 768
// transformation words. Visiting the words in the order that defines the
// inverse transformation and keeping the first hit per table gives each row
// exactly its defined word.
#include "reduce/npn.hpp"

#include <algorithm>
#include <cassert>
#include <vector>

namespace pravix::npn {

std::uint32_t makeTransformation(bool outputNeg, unsigned negationMask, const unsigned positions[4]) {
    std::uint32_t word = outputNeg ? 1u : 0u;
    word |= (negationMask & 15u) << 1;
    for (int i = 0; i < 4; ++i)
        word |= (positions[i] & 3u) << (5 + 2 * i);
    return word;
}

std::uint32_t invertTransformation(std::uint32_t word) {
    unsigned positions[4];
    unsigned negations = 0;
    for (int i = 0; i < 4; ++i) {
        const unsigned p = position(word, i);
        positions[p] = static_cast<unsigned>(i);
        if (inputNegation(word, i))
            negations |= 1u << p;
    }
    return makeTransformation(outputNegation(word), negations, positions);
}

FourInputFunction applyTransformation(std::uint32_t word, FourInputFunction g) {
    unsigned from[4], neg[4];
    for (int i = 0; i < 4; ++i) {
        from[i] = position(word, i);
        neg[i] = inputNegation(word, i) ? 1u : 0u;
    }
    unsigned h = 0;
    for (unsigned m = 0; m < 16; ++m) {
        unsigned arg = 0;
        for (int i = 0; i < 4; ++i)
            arg |= (((m >> from[i]) & 1u) ^ neg[i]) << i;
        h |= ((g >> arg) & 1u) << m;
    }
    if (outputNegation(word))
        h = ~h;
    return static_cast<FourInputFunction>(h);
}

unsigned supportMask(FourInputFunction f) {
    unsigned mask = 0;
    for (int i = 0; i < 4; ++i) {
        // Cofactors of input i: the bits where it is 1, shifted onto those where it is 0.
        const unsigned shift = 1u << i;
        const unsigned low = f & static_cast<unsigned>(~inputTable[i]) & 0xFFFFu;
        const unsigned high = (f & inputTable[i]) >> shift;
        if (low != high)
            mask |= 1u << i;
    }
    return mask;
}

namespace {

struct Tables {
    std::vector<NPNClassAndTransformations> rows;
    std::vector<FourInputFunction> canonical;

    Tables() : rows(65536), canonical() {
        // All 768 words in the defining search order.
        std::vector<std::uint32_t> words;
        words.reserve(768);
        for (unsigned o = 0; o < 2; ++o)
            for (unsigned n = 0; n < 16; ++n) {
                unsigned p[4] = {0, 1, 2, 3};
                do
                    words.push_back(makeTransformation(o != 0, n, p));
                while (std::next_permutation(p, p + 4));
            }
        std::vector<bool> done(65536, false);
        for (unsigned g = 0; g < 65536; ++g) {
            if (done[g])
                continue;
            const auto cls = static_cast<std::uint32_t>(canonical.size());
            canonical.push_back(static_cast<FourInputFunction>(g));
            for (const std::uint32_t w : words) {
                const FourInputFunction f = applyTransformation(w, static_cast<FourInputFunction>(g));
                if (done[f])
                    continue;
                done[f] = true;
                rows[f] = {cls, invertTransformation(w), w};
            }
        }
        assert(canonical.size() == numClasses);
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

} // namespace

const NPNClassAndTransformations* table() { return tables().rows.data(); }

const FourInputFunction* canonicalFunctions() { return tables().canonical.data(); }

} // namespace pravix::npn
