// The bridge between the graph and its BDD manager: graph cones to BDDs under
// time and size limits, BDDs back to graph edges (at most three AND nodes per
// BDD node), BDDs of several roots in a caller's manager, and the size a BDD
// would take as a graph.
//
// BDD variable i stands for graph variable i. Every pass runs on an explicit
// stack; results in the cone are released as soon as their last user inside
// the cone has consumed them, so the live-node count seen by the size limit
// covers only what is still needed.
#include "core/manager.hpp"
#include "core/walks.hpp"

#include "cputime.hpp"

#include <iostream>
#include <unordered_map>
#include <unordered_set>

namespace pravix {

void Manager::initBDDManager() {
    // A manager once made is kept for this graph manager's whole life: a caller
    // may still hold a BDD of it (the hybrid variants keep one across calls),
    // and the variable order found by sifting carries over. Variables the graph
    // gained since are created on demand by ithVar.
    if (_bddManager != nullptr)
        return;
    _bddManager.reset(new bdd::Manager(0));
    _bddManager->enableAutoReorder();
    for (std::size_t i = 0; i < _variables.size(); ++i) {
        if (_bddManager->newVar().isNull()) {
            std::cout << "c cannot create bdd variable node -> disabling bdd manager" << std::endl;
            _bddManager.reset();
            return;
        }
    }
}

namespace {

struct AmapEntry {
    std::int32_t uses;
    bdd::Bdd f;
};

} // namespace

// One builder for both forms; `factor` below 0 means no size limit.
static bdd::Bdd buildBDD(Manager& m, Node* n, double factor) {
    bdd::Manager& dd = *m._bddManager;
    assert(n == nullptr || !(n->isVar()));
    if (n == nullptr) {
        dd.ref(bdd::Manager::zero());
        return bdd::Manager::zero();
    }
    const double start = ostrel::cpuTime();
    std::vector<Node*>& pending = m._pending;
    std::vector<Node*>& processed = m._pendingVisited;
    assert(pending.empty());
    assert(processed.empty());
    m.lockFlags<Node::Mark1>();
    auto isAnd = [](const Node* p) { return p != nullptr && !p->isVar(); };

    // Counting pass: how often each AND node of the cone is an input inside it.
    std::unordered_map<Node*, AmapEntry> amap;
    // Variables and constants count as done: the walks cover the AND nodes.
    auto done = [&](const Node* p) { return !isAnd(p) || p->flag<Node::Mark1>(); };
    postOrder(n, pending, done, [&](Node* t) {
        Node* a = t->parent1().node();
        Node* b = t->parent2().node();
        if (isAnd(a))
            ++amap[a].uses;
        if (isAnd(b))
            ++amap[b].uses;
        amap.emplace(t, AmapEntry{0, bdd::Bdd()});
        processed.push_back(t);
        t->setFlags(Node::Mark1);
    });
    for (Node* t : processed)
        t->clearFlags(Node::Mark1);
    processed.clear();

    const double deadline = ostrel::cpuTime() + 20.0;
    std::uint64_t built = 0;
    bool failed = false;
    // The operand an input edge contributes, with a reference of its own.
    auto operand = [&](const Edge& in, bdd::Bdd& out) {
        Node* p = in.node();
        if (p->isVar()) {
            out = dd.ithVar(static_cast<unsigned>(p->varIndex()));
            if (out.isNull())
                return false;
            dd.ref(out);
        } else {
            auto it = amap.find(p);
            assert(it != amap.end());
            out = it->second.f;
            assert(!out.isNull());
            if (--it->second.uses == 0)
                amap.erase(it);
            else
                dd.ref(out);
        }
        if (in.isInverted())
            out = !out;
        return true;
    };

    // Building pass. A failure ends it: every node then counts as done, so the
    // walk only empties its stack.
    postOrder(n, pending, [&](const Node* p) { return failed || done(p); }, [&](Node* t) {
        bdd::Bdd op1, op2;
        if (!operand(t->parent1(), op1)) {
            failed = true;
            return;
        }
        if (!operand(t->parent2(), op2)) {
            dd.deref(op1);
            failed = true;
            return;
        }
        bdd::Bdd r = dd.bddAnd(op1, op2);
        if (r.isNull()) {
            dd.deref(op1);
            dd.deref(op2);
            failed = true;
            return;
        }
        dd.ref(r);
        dd.deref(op1);
        dd.deref(op2);
        if (ostrel::cpuTime() > deadline) {
            dd.deref(r);
            failed = true;
            return;
        }
        if (factor >= 0) {
            ++built;
            if (double(dd.nodeCount() - dd.numVars()) > factor * double(built)) {
                dd.deref(r);
                failed = true;
                return;
            }
        }
        if (t->isNAND())
            r = !r;
        auto it = amap.find(t);
        assert(it != amap.end());
        it->second.f = r;
        processed.push_back(t);
        t->setFlags(Node::Mark1);
    });

    bdd::Bdd result;
    if (!failed) {
        auto it = amap.find(n);
        assert(it != amap.end());
        result = it->second.f;
        assert(!result.isNull());
        dd.ref(result);
    }
    pending.clear();
    for (auto& entry : amap)
        if (!entry.second.f.isNull())
            dd.deref(entry.second.f);
    amap.clear();
    for (Node* t : processed)
        t->clearFlags(Node::Mark1);
    processed.clear();
    m.unlockFlags<Node::Mark1>();
    Statistics::instance().bddTime += ostrel::cpuTime() - start;
    return result;
}

bdd::Bdd Manager::buildBDDfromAIG(Node* n) { return buildBDD(*this, n, -1.0); }

bdd::Bdd Manager::buildBDDfromAIGlimited(Node* n, double factor) { return buildBDD(*this, n, factor); }

// If-then-else of each BDD node in AND nodes, with a constant branch folded;
// an edge is dropped as soon as the last BDD node using it has been built.
InternalEdgeRef Manager::createAIG(bdd::Bdd f, Node* target) {
    bdd::Manager& dd = *_bddManager;
    const bdd::Bdd one = bdd::Manager::one();
    const bdd::Bdd zero = bdd::Manager::zero();
    auto isLiteral = [&dd, one, zero](bdd::Bdd x) { return dd.thenChild(x) == one && dd.elseChild(x) == zero; };

    std::unordered_map<std::uint32_t, std::int32_t> uses;
    std::vector<bdd::Bdd> stack{f.regular()};
    while (!stack.empty()) {
        const bdd::Bdd x = stack.back();
        if (uses.count(x.bits()) != 0) {
            stack.pop_back();
            continue;
        }
        if (bdd::Manager::isConstant(x) || isLiteral(x)) {
            uses.emplace(x.bits(), 0);
            stack.pop_back();
            continue;
        }
        const bdd::Bdd t = dd.thenChild(x);
        const bdd::Bdd e = dd.elseChild(x).regular();
        if (uses.count(t.bits()) == 0) {
            stack.push_back(t);
            continue;
        }
        if (uses.count(e.bits()) == 0) {
            stack.push_back(e);
            continue;
        }
        uses.emplace(x.bits(), 0);
        if (!bdd::Manager::isConstant(t))
            ++uses[t.bits()];
        if (!bdd::Manager::isConstant(e))
            ++uses[e.bits()];
        stack.pop_back();
    }

    const double start = ostrel::cpuTime();
    std::unordered_map<std::uint32_t, InternalEdgeRef> edges;
    auto release = [&](bdd::Bdd c) {
        if (bdd::Manager::isConstant(c))
            return;
        auto u = uses.find(c.bits());
        if (u->second-- == 1) {
            edges.erase(c.bits());
            uses.erase(u);
        }
    };
    stack.push_back(f.regular());
    while (!stack.empty()) {
        const bdd::Bdd x = stack.back();
        if (edges.count(x.bits()) != 0) {
            stack.pop_back();
            continue;
        }
        if (bdd::Manager::isConstant(x)) {
            assert(x == one);
            edges.emplace(x.bits(), !InternalEdgeRef());
            stack.pop_back();
            continue;
        }
        const std::size_t var = dd.varIndex(x);
        if (isLiteral(x)) {
            edges.emplace(x.bits(), variableInternal(var));
            stack.pop_back();
            continue;
        }
        const bdd::Bdd T = dd.thenChild(x);
        const bdd::Bdd E = dd.elseChild(x);
        if (edges.count(T.bits()) == 0) {
            stack.push_back(T);
            continue;
        }
        if (edges.count(E.regular().bits()) == 0) {
            stack.push_back(E.regular());
            continue;
        }
        const InternalEdgeRef xv = variableInternal(var);
        // At the root, the last AND goes through the replacement hook; its
        // result denotes the root's function complemented by `invert`.
        const bool hooked = target != nullptr && x == f.regular();
        auto lastAnd = [&](const InternalEdgeRef& a, const InternalEdgeRef& b, bool invert) {
            if (!hooked)
                return a & b;
            _sweepTargetSet = true;
            _sweepTarget = target;
            _sweepTargetInverted = invert;
            InternalEdgeRef r = a & b;
            _sweepTargetSet = false;
            _sweepTarget = nullptr;
            _sweepTargetInverted = false;
            return r;
        };
        const bool c = f.isComplement();
        InternalEdgeRef r;
        {
            const InternalEdgeRef& t = edges.at(T.bits());
            const InternalEdgeRef e = edges.at(E.regular().bits()).notIf(E.isComplement());
            if (E == zero) {
                r = lastAnd(t, xv, c);
            } else if (E == one) {
                r = !lastAnd(!t, xv, !c);
            } else if (T == one) {
                r = !lastAnd(!e, !xv, !c);
            } else {
                const InternalEdgeRef a1 = (!xv) & (!e);
                const InternalEdgeRef a2 = xv & (!t);
                r = lastAnd(!a2, !a1, c);
            }
        }
        edges.emplace(x.bits(), std::move(r));
        release(T);
        release(E.regular());
        stack.pop_back();
    }
    InternalEdgeRef result = edges.at(f.regular().bits()).notIf(f.isComplement());
    edges.clear();
    Statistics::instance().aigTime += ostrel::cpuTime() - start;
    return result;
}

std::vector<bdd::Bdd> Manager::computeBDD(const std::vector<EdgeRef>& roots, bdd::Manager* dd,
                                          const std::map<int, bdd::Bdd>& varBdds) const {
    Manager* self = const_cast<Manager*>(this);
    self->lockFlags<Node::Mark1>();
    std::unordered_map<Node*, AmapEntry> mapping;
    std::vector<Node*> marked;
    for (const auto& vb : varBdds) {
        assert(isVarIndexValid(static_cast<std::size_t>(vb.first)));
        Node* v = _variables[static_cast<std::size_t>(vb.first)];
        assert(mapping.find(v) == mapping.end());
        // The count 1 keeps variable entries to the end.
        mapping.emplace(v, AmapEntry{1, vb.second});
        dd->ref(vb.second);
        v->setFlags(Node::Mark1);
        marked.push_back(v);
    }

    std::vector<Node*> stack;
    for (const EdgeRef& r : roots)
        if (!r.isConstant())
            stack.push_back(r.getInternal().node());
    while (!stack.empty()) {
        Node* x = stack.back();
        if (mapping.count(x) != 0) {
            stack.pop_back();
            continue;
        }
        Node* a = x->parent1().node();
        Node* b = x->parent2().node();
        if (mapping.count(a) == 0) {
            stack.push_back(a);
            continue;
        }
        if (mapping.count(b) == 0) {
            stack.push_back(b);
            continue;
        }
        ++mapping[a].uses;
        ++mapping[b].uses;
        mapping.emplace(x, AmapEntry{0, bdd::Bdd()});
        stack.pop_back();
    }
    for (const EdgeRef& r : roots) {
        if (r.isConstant())
            continue;
        ++mapping[r.getInternal().node()].uses;
        stack.push_back(r.getInternal().node());
    }
    auto operand = [&](const Edge& in) {
        auto p = mapping.find(in.node());
        assert(p != mapping.end());
        bdd::Bdd b = p->second.f;
        assert(!b.isNull());
        if (--p->second.uses == 0)
            mapping.erase(p);
        else
            dd->ref(b);
        return in.isInverted() ? !b : b;
    };
    while (!stack.empty()) {
        Node* x = stack.back();
        if (x->flag<Node::Mark1>()) {
            stack.pop_back();
            continue;
        }
        if (!x->parent1().node()->flag<Node::Mark1>()) {
            stack.push_back(x->parent1().node());
            continue;
        }
        if (!x->parent2().node()->flag<Node::Mark1>()) {
            stack.push_back(x->parent2().node());
            continue;
        }
        const bdd::Bdd b1 = operand(x->parent1());
        const bdd::Bdd b2 = operand(x->parent2());
        bdd::Bdd f = dd->bddAnd(b1, b2);
        assert(!f.isNull());
        if (x->isNAND())
            f = !f;
        dd->ref(f);
        dd->deref(b1);
        dd->deref(b2);
        mapping.at(x).f = f;
        x->setFlags(Node::Mark1);
        marked.push_back(x);
        stack.pop_back();
    }

    std::vector<bdd::Bdd> result;
    for (const EdgeRef& r : roots) {
        bdd::Bdd b;
        if (r.isConstant()) {
            b = r.isOne() ? bdd::Manager::one() : bdd::Manager::zero();
        } else {
            auto p = mapping.find(r.getInternal().node());
            assert(p != mapping.end());
            b = p->second.f;
            assert(!b.isNull());
            if (r.isInverted())
                b = !b;
        }
        dd->ref(b);
        result.push_back(b);
    }
    for (auto& entry : mapping)
        if (!entry.second.f.isNull())
            dd->deref(entry.second.f);
    for (Node* x : marked)
        x->clearFlags(Node::Mark1);
    self->unlockFlags<Node::Mark1>();
    return result;
}

std::size_t estimateAIGSize(bdd::Manager* dd, bdd::Bdd f) {
    if (bdd::Manager::isConstant(f))
        return 0;
    const bdd::Bdd one = bdd::Manager::one();
    const bdd::Bdd zero = bdd::Manager::zero();
    std::unordered_set<std::uint32_t> seen;
    std::vector<bdd::Bdd> stack{f.regular()};
    std::size_t sum = 0;
    while (!stack.empty()) {
        const bdd::Bdd x = stack.back();
        stack.pop_back();
        if (bdd::Manager::isConstant(x) || !seen.insert(x.bits()).second)
            continue;
        const bdd::Bdd T = dd->thenChild(x);
        const bdd::Bdd E = dd->elseChild(x);
        if (T == one && E == zero)
            continue;
        sum += (E == zero || E == one || T == one) ? 1 : 3;
        stack.push_back(T);
        stack.push_back(E.regular());
    }
    return sum + dd->supportSize(f);
}

} // namespace pravix
