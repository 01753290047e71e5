// Graph functions with their truth tables, computed independently of the
// graph library: the evaluator reads only the node record (parents,
// complement bits, NAND flag) and never calls a library algorithm.
#pragma once

#include "core/manager.hpp"
#include "support/truth_table.hpp"

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace tt {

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

// OR and XOR of internal edges, built from ANDs and complements.
inline pravix::InternalEdgeRef orE(const pravix::InternalEdgeRef& a, const pravix::InternalEdgeRef& b) {
    return !((!a) & (!b));
}
inline pravix::InternalEdgeRef xorE(const pravix::InternalEdgeRef& a, const pravix::InternalEdgeRef& b) {
    return orE(a & (!b), (!a) & b);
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
