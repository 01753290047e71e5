// Truth tables over n variables, computed independently of the graph library:
// bit a of the table is the function's value under the assignment whose bit i
// is the value of variable i. The graph evaluator reads only the node record
// (parents, complement bits, NAND flag) and never calls a library algorithm.
#pragma once

#include "Manager.hpp"

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace tt {

struct Table {
    unsigned vars = 0;
    std::vector<std::uint64_t> w;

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
    void trim() {
        if (vars < 6)
            w[0] &= (std::uint64_t(1) << bits()) - 1;
    }
    static Table var(unsigned n, unsigned i) {
        static const std::uint64_t patterns[6] = {0xAAAAAAAAAAAAAAAAull, 0xCCCCCCCCCCCCCCCCull, 0xF0F0F0F0F0F0F0F0ull,
                                                  0xFF00FF00FF00FF00ull, 0xFFFF0000FFFF0000ull, 0xFFFFFFFF00000000ull};
        Table t(n);
        for (std::size_t k = 0; k < t.w.size(); ++k)
            t.w[k] = i < 6 ? patterns[i] : (((k >> (i - 6)) & 1u) ? ~std::uint64_t(0) : 0);
        t.trim();
        return t;
    }
    Table operator~() const {
        Table t = *this;
        for (auto& x : t.w)
            x = ~x;
        t.trim();
        return t;
    }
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
            const std::size_t b = value ? (a | (std::size_t(1) << i)) : (a & ~(std::size_t(1) << i));
            t.set(a, get(b));
        }
        return t;
    }
    bool dependsOn(unsigned i) const { return !(cofactor(i, false) == cofactor(i, true)); }
    // Simultaneous substitution of variable vars[k] by reps[k].
    Table compose(const std::vector<unsigned>& vs, const std::vector<Table>& reps) const {
        Table t(vars);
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

// Registers an AND node of (p, q) as the rewriting engine would, without any
// lookup or rule: this is how duplicates and degenerate nodes arise. The
// operands are taken in the given order.
inline pravix::InternalEdgeRef registerRaw(pravix::Manager& m, const pravix::InternalEdgeRef& p,
                                           const pravix::InternalEdgeRef& q) {
    pravix::Node* n = m.newNode(p, q);
    n->_index = m.nextIndex();
    m.ref(p.node());
    m.ref(q.node());
    m._unreduced += 1;
    if (m.simCreation())
        m._simTable.insert(n);
    m.addToNodesList(n);
    m._uniqueTable.insert(n);
    return pravix::InternalEdgeRef(n, false);
}

// Evaluates a graph edge over all 2^n assignments of variables 0..n-1.
inline Table evaluate(const pravix::Edge& e, unsigned n) {
    if (e.isConstant())
        return Table(n, e.word() == 1);
    std::unordered_map<const pravix::Node*, Table> value;
    std::vector<const pravix::Node*> stack{e.node()};
    while (!stack.empty()) {
        const pravix::Node* t = stack.back();
        if (value.count(t)) {
            stack.pop_back();
            continue;
        }
        if (t->index() <= 0) {
            value.emplace(t, Table::var(n, static_cast<unsigned>(-t->index())));
            stack.pop_back();
            continue;
        }
        const pravix::Node* a = t->parent1().node();
        const pravix::Node* b = t->parent2().node();
        if (!value.count(a)) {
            stack.push_back(a);
            continue;
        }
        if (!value.count(b)) {
            stack.push_back(b);
            continue;
        }
        Table va = value.at(a), vb = value.at(b);
        if (t->parent1().isInverted())
            va = ~va;
        if (t->parent2().isInverted())
            vb = ~vb;
        Table r = va & vb;
        if (t->flags() & pravix::Node::Nand)
            r = ~r;
        value.emplace(t, r);
        stack.pop_back();
    }
    Table r = value.at(e.node());
    return e.isInverted() ? ~r : r;
}

inline Table evaluate(const pravix::EdgeRef& e, unsigned n) { return evaluate(e.getInternal(), n); }

// A random function built through the handles, with its table built by the
// same steps on tables.
struct Function {
    pravix::EdgeRef edge;
    Table table;
};

inline Function randomFunction(std::mt19937& rng, const std::vector<pravix::EdgeRef>& vars, unsigned steps) {
    const unsigned n = static_cast<unsigned>(vars.size());
    std::vector<Function> pool;
    for (unsigned i = 0; i < n; ++i)
        pool.push_back({vars[i], Table::var(n, i)});
    for (unsigned s = 0; s < steps; ++s) {
        // One operand among the newest functions, so the result grows deep.
        Function a = pool[pool.size() - 1 - rng() % std::min<std::size_t>(pool.size(), 3)];
        Function b = pool[rng() % pool.size()];
        if (rng() % 2) {
            a.edge = !a.edge;
            a.table = ~a.table;
        }
        Function r;
        switch (rng() % 4) {
        case 0:
            r = {a.edge & b.edge, a.table & b.table};
            break;
        case 1:
            r = {a.edge | b.edge, a.table | b.table};
            break;
        case 2:
            r = {a.edge ^ b.edge, a.table ^ b.table};
            break;
        default: {
            const Function& c = pool[rng() % pool.size()];
            r = {c.edge.ite(a.edge, b.edge), (c.table & a.table) | (~c.table & b.table)};
        }
        }
        pool.push_back(r);
    }
    return pool.back();
}

// A chain of `depth` AND nodes, each over the complement of the previous one
// and a literal of one of the variables 1..n-1 in turn, with its table; the
// deep-graph tests of the walks use it (n >= 4 keeps it from collapsing).
inline Function deepChain(const std::vector<pravix::EdgeRef>& vars, unsigned depth) {
    const unsigned n = static_cast<unsigned>(vars.size());
    pravix::InternalEdgeRef f = vars[0].getInternal();
    Table t = Table::var(n, 0);
    for (unsigned k = 0; k < depth; ++k) {
        const unsigned i = 1 + k % (n - 1);
        const bool neg = (k % 3) == 0;
        f = (!f) & vars[i].getInternal().notIf(neg);
        t = ~t & (neg ? ~Table::var(n, i) : Table::var(n, i));
    }
    return {pravix::EdgeRef(vars[0].table(), f), t};
}

} // namespace tt
