// A clause is one allocation: a fixed header followed by its literals.
#pragma once

#include "simple_aig.hpp"
#include "solver_types.hpp"

namespace fennic {

class Clause {
public:
    // Allocates a clause holding `size` literals from `lits`; the caller
    // owns it and returns it through destroy().
    static Clause* create(const Lit* lits, int size, bool learnt, SimpleAIGEdge inter,
                          ClauseType type, ClauseInfo info) {
        void* mem = std::malloc(sizeof(Clause) + sizeof(Lit) * static_cast<std::size_t>(size));
        if (mem == nullptr) throw std::bad_alloc();
        return new (mem) Clause(lits, size, learnt, inter, type, info);
    }
    static Clause* create(const vec<Lit>& ps, bool learnt, SimpleAIGEdge inter, ClauseType type,
                          ClauseInfo info) {
        return create(ps.begin(), ps.size(), learnt, inter, type, info);
    }
    static void destroy(Clause* c) {
        c->~Clause();
        std::free(c);
    }

    int size() const { return static_cast<int>(header_ >> 3); }
    bool learnt() const { return (header_ & 1) != 0; }
    uint32_t mark() const { return (header_ >> 1) & 3; }
    void mark(uint32_t m) { header_ = (header_ & ~6u) | ((m & 3) << 1); }

    Lit& operator[](int i) { return lits()[i]; }
    const Lit& operator[](int i) const { return lits()[i]; }
    Lit* begin() { return lits(); }
    Lit* end() { return lits() + size(); }

    float& activity() { assert(learnt()); return extra_.act; }
    uint32_t abstraction() const { return extra_.abst; }

    // One bit per variable modulo 32: a clause can only be contained in
    // another when its bits are a subset of the other's. The variable is
    // masked as unsigned so that even the placeholder literal shifts safely.
    void calcAbstraction() {
        uint32_t abst = 0;
        for (int i = 0; i < size(); ++i) abst |= 1u << (static_cast<uint32_t>(var(lits()[i])) & 31u);
        extra_.abst = abst;
    }

    // Drops literal p, keeping the order of the others.
    void strengthen(Lit p) {
        Lit* ls = lits();
        int j = 0;
        const int n = size();
        while (j < n && ls[j] != p) ++j;
        assert(j < n);
        for (; j < n - 1; ++j) ls[j] = ls[j + 1];
        header_ -= 8;
        calcAbstraction();
    }

    SimpleAIGEdge getPartialInterpolant() const {
        assert(partial_interpolant.isValid());
        return partial_interpolant;
    }

    SimpleAIGEdge partial_interpolant;
    ClauseType type;
    ClauseInfo info;

private:
    Clause(const Lit* ps, int size, bool learnt, SimpleAIGEdge inter, ClauseType t, ClauseInfo i)
        : partial_interpolant(inter), type(t), info(i),
          header_(static_cast<uint32_t>(size) << 3 | (learnt ? 1u : 0u)) {
        for (int k = 0; k < size; ++k) lits()[k] = ps[k];
        if (learnt) extra_.act = 0;
        else calcAbstraction();
    }
    Lit* lits() { return reinterpret_cast<Lit*>(this + 1); }
    const Lit* lits() const { return reinterpret_cast<const Lit*>(this + 1); }

    uint32_t header_;
    union {
        float act;
        uint32_t abst;
    } extra_;
};

static_assert(sizeof(Clause) % alignof(Lit) == 0, "literals must follow the header aligned");

} // namespace fennic
