// Deep quantification: exists x pushed into the graph. It distributes over OR
// and over an AND with one independent side; only an AND whose two inputs both
// depend on x falls back to the OR of that sub-function's two cofactors.
//
// Every walk here runs on explicit stacks: a cone may be a chain of millions
// of nodes, far deeper than the call stack.
#include "Manager.hpp"

#include <unordered_map>

namespace pravix {

namespace {

constexpr std::uint32_t Visited = 0x2;
constexpr std::uint32_t Depends = 0x400;
constexpr std::uint32_t Cof0Valid = 0x800;
constexpr std::uint32_t Cof1Valid = 0x1000;
constexpr std::uint32_t QuantValid = 0x2000;
constexpr std::uint32_t QuantNegValid = 0x4000;
constexpr std::uint32_t DeepFlags = Visited | Depends | Cof0Valid | Cof1Valid | QuantValid | QuantNegValid;
static_assert(DeepFlags == 0x7c02, "deep quantification marks");

bool depends(const Node* n) { return n != nullptr && (n->flags() & Depends) != 0; }

// The valid mark of the quantification an edge asks for.
std::uint32_t quantMark(const Edge& e) { return e.isInverted() ? QuantNegValid : QuantValid; }

} // namespace

EdgeRef Manager::quantifyDeep(const EdgeRef& f, int var, bool existential) {
    if (f.isConstant())
        return f;
    lockFlags<DeepFlags>();
    assert(!automaticFRAIGing());

    QuantifyDeepDataMap cache;
    // Set-up: post-order over the cone, first input before second, marking
    // dependence on the variable and giving every dependent node a record.
    std::vector<Node*> stack{f.getInternal().node()};
    while (!stack.empty()) {
        Node* t = stack.back();
        if (t->flag<Visited>()) {
            stack.pop_back();
            continue;
        }
        if (!t->isVar()) {
            Node* a = t->parent1().node();
            Node* b = t->parent2().node();
            if (!a->flag<Visited>()) {
                stack.push_back(a);
                continue;
            }
            if (!b->flag<Visited>()) {
                stack.push_back(b);
                continue;
            }
            if (depends(a) || depends(b)) {
                t->setFlags(Depends);
                t->_scratch[0] = cache.records.size();
                cache.records.emplace_back();
            }
        } else if (t->varIndex() == var) {
            // x[x:=0] = false, x[x:=1] = true, exists x . x = exists x . NOT x = true.
            t->setFlags(DeepFlags);
            t->_scratch[0] = cache.records.size();
            cache.records.push_back({InternalEdgeRef(), !InternalEdgeRef(), !InternalEdgeRef(), !InternalEdgeRef()});
        }
        t->setFlags(Visited);
        cache.visited.push_back(t);
        stack.pop_back();
    }

    const InternalEdgeRef& fe = f.getInternal();
    InternalEdgeRef r = existential ? quantifyDeepRecursive(fe, cache) : !quantifyDeepRecursive(!fe, cache);

    for (Node* t : cache.visited)
        t->clearFlags(DeepFlags);
    cache.visited.clear();
    cache.records.clear();
    unlockFlags<DeepFlags>();
    return EdgeRef(_extRefTable, r);
}

// exists x . e for an edge of the prepared cone. The structural rules, for the
// function g that e denotes:
//   g = a AND b with only b dependent:  exists x . g = a AND exists x . b
//   g = a AND b, both dependent:        g[x:=0] OR g[x:=1]
//   g = NOT a OR NOT b:                 exists x . NOT a OR exists x . NOT b
// An edge is an AND of its node's inputs when its complement bit equals the
// node's NAND flag. Pending edges wait on an explicit stack until the results
// they combine are known.
InternalEdgeRef Manager::quantifyDeepRecursive(const Edge& e, QuantifyDeepDataMap& cache) {
    auto known = [](const Edge& x) { return !depends(x.node()) || (x.node()->flags() & quantMark(x)) != 0; };
    auto result = [&cache](const Edge& x) -> InternalEdgeRef {
        if (!depends(x.node()))
            return InternalEdgeRef(x);
        QuantifyDeepData& d = cache.at(x.node());
        return x.isInverted() ? d.quantifiedNegated : d.quantified;
    };

    std::vector<Edge> stack{e};
    while (!stack.empty()) {
        const Edge x = stack.back();
        if (known(x)) {
            stack.pop_back();
            continue;
        }
        Node* n = x.node();
        InternalEdgeRef r;
        if (x.isInverted() == n->isNAND()) {
            const Edge& a = n->parent1();
            const Edge& b = n->parent2();
            if (depends(a.node()) && depends(b.node())) {
                r = quantifyDeepCofactor(x, cache);
            } else {
                const Edge& dep = depends(a.node()) ? a : b;
                const Edge& indep = depends(a.node()) ? b : a;
                if (!known(dep)) {
                    stack.push_back(dep);
                    continue;
                }
                r = InternalEdgeRef(indep) & result(dep);
            }
        } else {
            const Edge a = !n->parent1();
            const Edge b = !n->parent2();
            if (!known(a)) {
                stack.push_back(a);
                continue;
            }
            if (!known(b)) {
                stack.push_back(b);
                continue;
            }
            r = !((!result(a)) & (!result(b)));
        }
        if ((n->flags() & quantMark(x)) == 0) {
            QuantifyDeepData& d = cache.at(n);
            (x.isInverted() ? d.quantifiedNegated : d.quantified) = r;
            n->setFlags(quantMark(x));
        }
        stack.pop_back();
    }
    return result(e);
}

// exists x . e as the OR of the two cofactors of e's node, each computed by a
// post-order pass over the dependent nodes that lack it.
InternalEdgeRef Manager::quantifyDeepCofactor(const Edge& e, QuantifyDeepDataMap& cache) {
    Node* root = e.node();
    if (!depends(root))
        return InternalEdgeRef(e);
    if ((root->flags() & quantMark(e)) != 0) {
        QuantifyDeepData& d = cache.at(root);
        return e.isInverted() ? d.quantifiedNegated : d.quantified;
    }

    std::vector<Node*> stack;
    for (int value = 0; value < 2; ++value) {
        const std::uint32_t mark = value == 0 ? Cof0Valid : Cof1Valid;
        auto cof = [&cache, value](const Edge& x) -> InternalEdgeRef {
            if (!depends(x.node()))
                return InternalEdgeRef(x);
            QuantifyDeepData& d = cache.at(x.node());
            return (value == 0 ? d.cofactor0 : d.cofactor1).notIf(x.isInverted());
        };
        auto ready = [mark](const Node* n) { return !depends(n) || (n->flags() & mark) != 0; };
        stack.push_back(root);
        while (!stack.empty()) {
            Node* t = stack.back();
            if (ready(t)) {
                stack.pop_back();
                continue;
            }
            // A dependent node without the mark is an AND node: variables
            // carry their cofactors from the set-up.
            if (!ready(t->parent1().node())) {
                stack.push_back(t->parent1().node());
                continue;
            }
            if (!ready(t->parent2().node())) {
                stack.push_back(t->parent2().node());
                continue;
            }
            InternalEdgeRef c = (cof(t->parent1()) & cof(t->parent2())).notIf(t->isNAND());
            QuantifyDeepData& d = cache.at(t);
            (value == 0 ? d.cofactor0 : d.cofactor1) = std::move(c);
            t->setFlags(mark);
            stack.pop_back();
        }
    }

    assert(root->flag<Cof0Valid | Cof1Valid>());
    QuantifyDeepData& d = cache.at(root);
    const bool inv = e.isInverted();
    InternalEdgeRef r = !((!d.cofactor0.notIf(inv)) & (!d.cofactor1.notIf(inv)));
    (inv ? d.quantifiedNegated : d.quantified) = r;
    root->setFlags(quantMark(e));
    return r;
}

// Size of the graph left by quantifying each variable, estimated by constant
// propagation through both cofactors: the dependent nodes that stay
// non-constant in the false cofactor, those in the true cofactor, the
// independent nodes either of them still reaches, and one OR node.
std::vector<long int> Manager::estimateRemainingNodesAfterQuantification(Node* root,
                                                                        const std::vector<Node*>& vars) const {
    std::vector<long int> result(vars.size(), -1);
    std::vector<Node*>& pending = _traversalStack;
    std::vector<Node*>& processed = _traversalVisited;
    assert(pending.empty());
    assert(processed.empty());
    Manager* self = const_cast<Manager*>(this);
    self->lockFlags<Node::Mark1>();

    struct Record {
        int var;
        bool nand;
        std::uint32_t in1;
        bool inv1;
        std::uint32_t in2;
        bool inv2;
        int _sim;
    };
    std::vector<Record> nodes;
    std::unordered_map<const Node*, std::uint32_t> index;
    pending.push_back(root);
    while (!pending.empty()) {
        Node* t = pending.back();
        if (t->flag<Node::Mark1>()) {
            pending.pop_back();
            continue;
        }
        if (!t->isVar()) {
            Node* a = t->parent1().node();
            Node* b = t->parent2().node();
            if (!a->flag<Node::Mark1>()) {
                pending.push_back(a);
                continue;
            }
            if (!b->flag<Node::Mark1>()) {
                pending.push_back(b);
                continue;
            }
            nodes.push_back({-1, t->isNAND(), index.at(a), t->parent1().isInverted(), index.at(b),
                             t->parent2().isInverted(), 0});
        } else {
            nodes.push_back({t->varIndex(), false, 0, false, 0, false, 0});
        }
        index.emplace(t, static_cast<std::uint32_t>(nodes.size() - 1));
        t->setFlags(Node::Mark1);
        processed.push_back(t);
        pending.pop_back();
    }
    for (std::size_t i = 0; i < vars.size(); ++i)
        if (!vars[i]->flag<Node::Mark1>())
            result[i] = static_cast<long int>(nodes.size());
    for (Node* t : processed)
        t->clearFlags(Node::Mark1);
    processed.clear();
    self->unlockFlags<Node::Mark1>();
    assert(!nodes.empty());

    // Complement of the two cofactor classes (0 false, 1 open, 3 true) in the
    // low four bits: swap the bits of each pair and invert them.
    auto complementClasses = [](int c) {
        const int swapped = ((c & 0x5) << 1) | ((c & 0xA) >> 1);
        return (~swapped) & 0xF;
    };
    const std::uint32_t rootIndex = static_cast<std::uint32_t>(nodes.size() - 1);
    std::vector<std::uint32_t> stack;
    for (std::size_t i = 0; i < vars.size(); ++i) {
        if (result[i] != -1)
            continue;
        const int var = vars[i]->varIndex();
        for (Record& r : nodes) {
            if (r.var >= 0) {
                r._sim = r.var == var ? 28 : 5;
                continue;
            }
            int c1 = nodes[r.in1]._sim, c2 = nodes[r.in2]._sim;
            const int dep = (c1 | c2) & 0x10;
            c1 = r.inv1 ? complementClasses(c1 & 0xF) : (c1 & 0xF);
            c2 = r.inv2 ? complementClasses(c2 & 0xF) : (c2 & 0xF);
            int c = c1 & c2;
            if (r.nand)
                c = complementClasses(c);
            r._sim = c | dep;
        }
        long int s = 0, c0 = 0, c1 = 0;
        for (int pass = 0; pass < 2; ++pass) {
            const int visitMark = pass == 0 ? 0x40 : 0x80;
            const int shift = pass == 0 ? 0 : 2;
            stack.push_back(rootIndex);
            while (!stack.empty()) {
                Record& n = nodes[stack.back()];
                stack.pop_back();
                if ((n._sim & visitMark) != 0)
                    continue;
                n._sim |= visitMark;
                bool enter;
                if ((n._sim & 0x10) != 0) {
                    enter = ((n._sim >> shift) & 0x3) == 1;
                    if (enter)
                        ++(pass == 0 ? c0 : c1);
                } else if ((n._sim & 0x20) != 0) {
                    assert(pass == 1);
                    enter = false;
                } else {
                    assert((n._sim & 0xF) == 0x5);
                    n._sim |= 0x20;
                    ++s;
                    enter = true;
                }
                if (enter && n.var < 0) {
                    stack.push_back(n.in2);
                    stack.push_back(n.in1);
                }
            }
        }
        result[i] = s + c0 + c1 + 1;
    }
    return result;
}

} // namespace pravix
