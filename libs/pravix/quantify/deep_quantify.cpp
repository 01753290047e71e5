// Deep quantification: exists x pushed into the graph. It distributes over OR
// and over an AND with one independent side; only an AND whose two inputs both
// depend on x falls back to the OR of that sub-function's two cofactors.
//
// Every walk here runs on explicit stacks: a cone may be a chain of millions
// of nodes, far deeper than the call stack.
#include "core/manager.hpp"

#include <algorithm>
#include <array>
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
//
// The cone is flattened once into compact arrays in post-order. Instead of
// two walks per variable, up to 64 variables share one colouring pass in
// post-order and one reach pass in reverse post-order, with one bit per
// variable in every mask; the reach pass replaces the walks because what a
// count reaches does not depend on the order it is walked in.
std::vector<long int> Manager::estimateRemainingNodesAfterQuantification(Node* root,
                                                                        const std::vector<Node*>& vars) const {
    std::vector<long int> result(vars.size(), -1);
    std::vector<Node*>& pending = _traversalStack;
    std::vector<Node*>& processed = _traversalVisited;
    assert(pending.empty());
    assert(processed.empty());
    Manager* self = const_cast<Manager*>(this);
    self->lockFlags<Node::Mark1>();

    // Inputs as (record index << 1) | complemented, both inputs of a record
    // side by side; a variable record names itself in both slots.
    struct Inputs {
        std::uint32_t first, second;
    };
    std::vector<Inputs> inputs;
    std::vector<std::uint8_t> isNand;
    std::unordered_map<const Node*, std::uint32_t> index;
    auto addRecord = [&](Node* t, Inputs in, bool nand) {
        index.emplace(t, static_cast<std::uint32_t>(inputs.size()));
        inputs.push_back(in);
        isNand.push_back(nand ? 1 : 0);
    };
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
            addRecord(t,
                      {(index.at(a) << 1) | (t->parent1().isInverted() ? 1u : 0u),
                       (index.at(b) << 1) | (t->parent2().isInverted() ? 1u : 0u)},
                      t->isNAND());
        } else {
            const std::uint32_t own = static_cast<std::uint32_t>(inputs.size()) << 1;
            addRecord(t, {own, own}, false);
        }
        t->setFlags(Node::Mark1);
        processed.push_back(t);
        pending.pop_back();
    }
    const std::uint32_t count = static_cast<std::uint32_t>(inputs.size());
    for (std::size_t i = 0; i < vars.size(); ++i)
        if (!vars[i]->flag<Node::Mark1>())
            result[i] = static_cast<long int>(count);
    for (Node* t : processed)
        t->clearFlags(Node::Mark1);
    processed.clear();
    self->unlockFlags<Node::Mark1>();
    assert(count != 0);
    assert(count < (1u << 31));

    // Up to 64 variables are estimated together, one bit each. Per record
    // and cofactor, a bit in `isFalse` / `isTrue` says that the record is
    // constant in that cofactor (neither: it stays open), and `depends` says
    // that it depends on the variable. An AND is false when an input is false
    // and true when both are; a complement swaps false and true. A record
    // independent of a variable stays open in both cofactors.
    struct Colour {
        std::uint64_t isFalse[2], isTrue[2], depends;
    };
    std::vector<Colour> colour(count);
    // Which counts (index 0 false, 1 true cofactor) reach a record, walking
    // from the root in reverse post-order so every user comes first. A count
    // enters a dependent record only where that record stays open; it always
    // enters an independent one, whose whole cone is independent as well.
    std::vector<std::array<std::uint64_t, 2>> reach(count);
    std::vector<std::uint64_t> ownBits(count, 0);
    std::vector<std::size_t> batch;
    std::vector<long int> counted;
    std::size_t next = 0;
    while (true) {
        batch.clear();
        for (; next < vars.size() && batch.size() < 64; ++next)
            if (result[next] == -1)
                batch.push_back(next);
        if (batch.empty())
            break;
        std::uint32_t first = count;
        for (std::size_t b = 0; b < batch.size(); ++b) {
            const std::uint32_t r = index.at(vars[batch[b]]);
            ownBits[r] |= std::uint64_t(1) << b;
            first = std::min(first, r);
        }
        // Records before the first variable of the batch depend on none.
        for (std::uint32_t r = 0; r < first; ++r)
            colour[r] = {{0, 0}, {0, 0}, 0};
        for (std::uint32_t r = first; r < count; ++r) {
            Colour& c = colour[r];
            const Inputs in = inputs[r];
            if ((in.first >> 1) == r) {
                const std::uint64_t own = ownBits[r];
                c = {{own, 0}, {0, own}, own};
                continue;
            }
            const Colour& a = colour[in.first >> 1];
            const Colour& b = colour[in.second >> 1];
            for (int k = 0; k < 2; ++k) {
                const std::uint64_t fa = (in.first & 1) ? a.isTrue[k] : a.isFalse[k];
                const std::uint64_t ta = (in.first & 1) ? a.isFalse[k] : a.isTrue[k];
                const std::uint64_t fb = (in.second & 1) ? b.isTrue[k] : b.isFalse[k];
                const std::uint64_t tb = (in.second & 1) ? b.isFalse[k] : b.isTrue[k];
                const std::uint64_t f = fa | fb, t = ta & tb;
                c.isFalse[k] = isNand[r] ? t : f;
                c.isTrue[k] = isNand[r] ? f : t;
            }
            c.depends = a.depends | b.depends;
        }

        counted.assign(batch.size(), 0);
        auto countBits = [&counted](std::uint64_t bits) {
            for (; bits != 0; bits &= bits - 1)
                ++counted[static_cast<std::size_t>(__builtin_ctzll(bits))];
        };
        const std::uint64_t all = batch.size() == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << batch.size()) - 1;
        std::fill(reach.begin(), reach.end(), std::array<std::uint64_t, 2>{0, 0});
        reach[count - 1] = {all, all};
        for (std::uint32_t r = count; r-- > 0;) {
            const std::array<std::uint64_t, 2> at = reach[r];
            if ((at[0] | at[1]) == 0)
                continue;
            const Colour& c = colour[r];
            std::uint64_t enter[2];
            for (int k = 0; k < 2; ++k) {
                const std::uint64_t open = ~(c.isFalse[k] | c.isTrue[k]);
                countBits(at[k] & c.depends & open);
                enter[k] = at[k] & (~c.depends | open);
            }
            // An independent record counts once, whichever count reaches it.
            countBits((at[0] | at[1]) & ~c.depends);
            const Inputs in = inputs[r];
            if ((in.first >> 1) == r)
                continue;
            for (int k = 0; k < 2; ++k) {
                reach[in.first >> 1][k] |= enter[k];
                reach[in.second >> 1][k] |= enter[k];
            }
        }
        for (std::size_t b = 0; b < batch.size(); ++b) {
            result[batch[b]] = counted[b] + 1;
            ownBits[index.at(vars[batch[b]])] = 0;
        }
    }
    return result;
}

} // namespace pravix
