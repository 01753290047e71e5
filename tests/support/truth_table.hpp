// Truth tables over n variables, for tests that check functions against an
// independent computation: bit a of the table is the function's value under
// the assignment whose bit i is the value of variable i.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tt {

// Bit a of the table is stored as bit a%64 of word a/64. When there are fewer than 6 variables,
// the bits of w[0] above 2^vars are kept zero, so comparing words compares functions.
struct Table {
    unsigned vars = 0;
    std::vector<std::uint64_t> w;

    // Uses 2^(n-6) words for n >= 6, so n = 8 gives 4 words, and one word otherwise. With n = 3
    // and value true, trim cuts the word down to 0xFF.
    explicit Table(unsigned n = 0, bool value = false)
        : vars(n), w(n >= 6 ? (std::size_t(1) << (n - 6)) : 1, value ? ~std::uint64_t(0) : 0) {
        trim();
    }
    std::size_t bits() const { return std::size_t(1) << vars; }
    bool get(std::size_t a) const { return (w[a / 64] >> (a % 64)) & 1u; }
    void set(std::size_t a, bool v) {
        if (v)
            w[a / 64] |= std::uint64_t(1) << (a % 64);
        else
            w[a / 64] &= ~(std::uint64_t(1) << (a % 64));
    }
    // For vars < 6, bits() is below 64, so the shift is defined; for example, vars = 2 keeps the
    // mask 0xF.
    void trim() {
        if (vars < 6)
            w[0] &= (std::uint64_t(1) << bits()) - 1;
    }
    // Pattern i sets bit a exactly when bit i of a is set. For i >= 6, word k covers assignments
    // 64k to 64k+63, so the variable's value is bit i-6 of k: with n = 7 and i = 6, word 0 is all
    // zeros and word 1 all ones.
    static Table var(unsigned n, unsigned i) {
        static const std::uint64_t patterns[6] = {0xAAAAAAAAAAAAAAAAull, 0xCCCCCCCCCCCCCCCCull, 0xF0F0F0F0F0F0F0F0ull,
                                                  0xFF00FF00FF00FF00ull, 0xFFFF0000FFFF0000ull, 0xFFFFFFFF00000000ull};
        Table t(n);
        for (std::size_t k = 0; k < t.w.size(); ++k)
            t.w[k] = i < 6 ? patterns[i] : (((k >> (i - 6)) & 1u) ? ~std::uint64_t(0) : 0);
        t.trim();
        return t;
    }
    // Complementing sets the padding bits, so trim restores the invariant. & and ^ leave zero
    // padding zero and need no trim.
    Table operator~() const {
        Table t = *this;
        for (auto& x : t.w)
            x = ~x;
        t.trim();
        return t;
    }
    // Both tables need the same vars, because o.w is indexed by this table's word count.
    Table operator&(const Table& o) const {
        Table t = *this;
        for (std::size_t i = 0; i < w.size(); ++i)
            t.w[i] &= o.w[i];
        return t;
    }
    Table operator|(const Table& o) const { return ~(~*this & ~o); }
    Table operator^(const Table& o) const {
        Table t = *this;
        for (std::size_t i = 0; i < w.size(); ++i)
            t.w[i] ^= o.w[i];
        return t;
    }
    bool operator==(const Table& o) const { return w == o.w; }
    bool isZero() const {
        for (auto x : w)
            if (x)
                return false;
        return true;
    }
    bool isOne() const { return (~*this).isZero(); }

    // f with variable i fixed to value (bit by bit; slow but obviously right).
    Table cofactor(unsigned i, bool value) const {
        Table t(vars);
        for (std::size_t a = 0; a < bits(); ++a) {
            // b is a with bit i forced to value, so each assignment reads f at its cofactor point.
            const std::size_t b = value ? (a | (std::size_t(1) << i)) : (a & ~(std::size_t(1) << i));
            t.set(a, get(b));
        }
        return t;
    }
    bool dependsOn(unsigned i) const { return !(cofactor(i, false) == cofactor(i, true)); }
    // Simultaneous substitution of variable vars[k] by reps[k].
    Table compose(const std::vector<unsigned>& vs, const std::vector<Table>& reps) const {
        Table t(vars);
        // Every reps[k] is evaluated at the original assignment a before f is read at b, which
        // makes the substitution simultaneous: compose({0,1}, {var(n,1), var(n,0)}) swaps x0 and
        // x1.
        for (std::size_t a = 0; a < bits(); ++a) {
            std::size_t b = a;
            for (std::size_t k = 0; k < vs.size(); ++k) {
                if (reps[k].get(a))
                    b |= std::size_t(1) << vs[k];
                else
                    b &= ~(std::size_t(1) << vs[k]);
            }
            t.set(a, get(b));
        }
        return t;
    }
};

} // namespace tt
