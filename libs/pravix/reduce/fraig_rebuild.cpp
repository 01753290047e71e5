// The end of a FRAIG run: the graph is rebuilt in place over the proven
// merges. Starting from the external references, every kept node is either
// found again in the unique table (over its possibly merged inputs) or reused
// with its new inputs; merged nodes become their replacements. Handles are
// redirected in their slots, nodes that nothing reaches are freed, and the
// nodes checked in this run get the reduced mark.
#include "reduce/fraig_manager.hpp"

#include "core/manager.hpp"
#include "cputime.hpp"

#include <cassert>

namespace pravix {

void FRAIGManager::rebuildGraph(bool timeoutReached) {
    const double start = ostrel::cpuTime();
    Manager& m = *_manager;
    // Reused nodes take new inputs, so no SAT encoding of the manager survives.
    m.resetSolver(true);

    std::vector<Node*> old;
    old.reserve(m.nodeCount());
    for (Node* n = m.firstNode(); n != nullptr; n = n->nextNode()) {
        old.push_back(n);
        n->_refCount = 0;
    }
    m._nodes = m._lastNode = nullptr;
    m._nodeCount = 0;
    m._unreduced = 0;
    m._uniqueTable.clear();
    m._simTable.clear();

    // The new edge of every id reached; the entries hold references.
    std::vector<InternalEdgeRef> cache(_size);
    std::vector<std::uint8_t> cached(_size, 0), reused(_size, 0);
    auto id = [this](Node* n) { return _nodeIds.at(n); };
    auto map = [&](std::uint32_t i, InternalEdgeRef e) {
        cache[i] = std::move(e);
        cached[i] = 1;
    };
    for (std::size_t v = 0; v < m.variableCount(); ++v) {
        Node* var = m.variableNode(v);
        m.addToNodesList(var);
        m._simTable.insert(var);
        m.ref(var);
        map(id(var), InternalEdgeRef(var, false));
    }

    std::vector<Node*> stack;
    for (const ExtRefTable::Slot& slot : m.extRefTable()->slots())
        if (slot._refCount != 0 && !slot._target.isConstant())
            stack.push_back(slot._target.node());
    while (!stack.empty()) {
        Node* x = stack.back();
        const std::uint32_t xi = id(x);
        if (cached[xi]) {
            stack.pop_back();
            continue;
        }
        const std::int64_t rep = _replacements[xi];
        if (rep != -1) {
            if (rep < 2) {
                map(xi, InternalEdgeRef(nullptr, rep == 1));
                stack.pop_back();
                continue;
            }
            const auto ti = static_cast<std::uint32_t>(rep >> 1);
            if (!cached[ti]) {
                stack.push_back(_idNodes[ti]);
                continue;
            }
            map(xi, cache[ti].notIf((rep & 1) != 0));
            stack.pop_back();
            continue;
        }
        const std::uint32_t i1 = id(x->parent1().node()), i2 = id(x->parent2().node());
        if (!cached[i1]) {
            stack.push_back(x->parent1().node());
            continue;
        }
        if (!cached[i2]) {
            stack.push_back(x->parent2().node());
            continue;
        }
        stack.pop_back();
        const InternalEdgeRef a = cache[i1].notIf(x->parent1().isInverted());
        const InternalEdgeRef b = cache[i2].notIf(x->parent2().isInverted());
        const bool nand = x->isNAND();
        // Constant or degenerate inputs arise only when a time-out left some
        // merges of a cone unapplied.
        if (a.isConstant() || b.isConstant()) {
            assert(timeoutReached);
            const InternalEdgeRef& c = a.isConstant() ? a : b;
            const InternalEdgeRef& other = a.isConstant() ? b : a;
            map(xi, (c.word() == 0 ? InternalEdgeRef() : other).notIf(nand));
            continue;
        }
        if (a.node() == b.node()) {
            assert(timeoutReached);
            map(xi, (a.word() == b.word() ? a : InternalEdgeRef()).notIf(nand));
            continue;
        }
        const bool swap = a.node()->index() > b.node()->index();
        const InternalEdgeRef& first = swap ? b : a;
        const InternalEdgeRef& second = swap ? a : b;
        Edge hit;
        if (m._uniqueTable.lookup(first, second, hit)) {
            map(xi, InternalEdgeRef(hit).notIf(nand));
            continue;
        }
        // Reuse x itself with the new inputs; it keeps its vector and marks.
        m.ref(first.node());
        m.ref(second.node());
        x->_parent1 = first;
        x->_parent2 = second;
        m._uniqueTable.insert(x);
        m._simTable.insert(x);
        m.addToNodesList(x);
        reused[xi] = 1;
        map(xi, InternalEdgeRef(x, false));
    }

    for (ExtRefTable::Slot& slot : m.extRefTable()->slots()) {
        if (slot._refCount == 0 || slot._target.isConstant())
            continue;
        const std::uint32_t i = id(slot._target.node());
        assert(cached[i]);
        // The slot's old reference went with the counts above: take the new
        // one without releasing it.
        const bool inverted = slot._target.isInverted();
        slot._target.detach();
        slot._target = cache[i].notIf(inverted);
    }
    m.extRefTable()->rebuildMap();
    cache.clear();

    // Nodes checked in this run are unique now; the unreduced count covers
    // the new list, and the collection counts its dead nodes out again.
    std::uint64_t unreduced = 0;
    for (Node* n = m.firstNode(); n != nullptr; n = n->nextNode()) {
        if (!n->isVar() && !n->isReduced()) {
            if (_isUnique[id(n)])
                n->setFlags(Node::Reduced);
            else
                assert(timeoutReached);
        }
        if (!n->isReduced())
            ++unreduced;
    }
    m._unreduced = unreduced;
    m.garbageCollect();
    for (Node* n : old) {
        if (n->isVar() || reused[id(n)])
            continue;
        assert(n->_refCount == 0);
        assert(!n->isCacheValid() && !n->isZCacheValid());
        m.freeNode(n);
    }
    m.updateSimTable(false);
    _runRebuildTime += ostrel::cpuTime() - start;
}

} // namespace pravix
