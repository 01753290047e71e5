// Choosing, for one node of the rewriting table, the cut and database
// implementation with the largest estimated saving, and building it in the
// table.
//
// _impl2node maps database node ids to what realises them for the cut being
// examined: an internal literal (>= 0), or minus the number of new table nodes
// needed, or notComputed. The deletion estimate counts the nodes whose last
// reference goes with the node's present cone, sparing every existing node
// the implementation would reuse (stamped).
#include "reduce/rewriting_manager.hpp"

#include <cassert>

namespace pravix {

void RewritingManager::resetImplementationMap() {
    // Only the entries that were written are reset. For this reason, every write to _impl2node
    // must also push its id onto _touchedImpl.
    for (const int id : _touchedImpl)
        _impl2node[static_cast<std::size_t>(id)] = notComputed;
    _touchedImpl.clear();
}

// For each database input i, the inverse transformation gives the cut position of its leaf. The
// input then maps to literal 2*leaf plus (nand bit xor input negation); for example, leaf 7, not
// nand and negated gives 15. Positions past the cut size are skipped, and with onlyUsed so are
// inputs outside usedMask.
void RewritingManager::wireInputs(const CutStruct* cut, const NPNClassAndTransformations& row, bool onlyUsed,
                                  unsigned usedMask) {
    const std::uint32_t w = row.inverseTransformation;
    for (int i = 0; i < 4; ++i) {
        const unsigned p = npn::position(w, i);
        if (p >= cut->size || (onlyUsed && !(usedMask & (1u << i))))
            continue;
        const std::uint32_t leaf = cut->leaves[p];
        _impl2node[static_cast<std::size_t>(i)] =
            static_cast<int>(2 * leaf + (_nodes[leaf].nand ^ (npn::inputNegation(w, i) ? 1u : 0u)));
        _touchedImpl.push_back(i);
    }
}

// Tries every cut of node j against the database and keeps the implementation with the lowest
// delta. The result has cutIndex -1 when nothing pays.
RewritingManager::NPNImplInfo RewritingManager::findBestImplementation(std::uint32_t j, CutStruct* cuts) {
    NPNImplInfo best;
    best.cutIndex = -1;
    if (_stamp.size() < _maxNodes) {
        // The stamps are regrown to one per node, and the stamp counter restarts at 1, apart from
        // the zeros just written.
        _stamp.assign(_maxNodes, 0);
        _currentStamp = 1;
    }
    int k = 0;
    for (const CutStruct* cut = cuts; cut != nullptr; cut = cut->next, ++k) {
        if (cut->size <= 1)
            continue;
        const FourInputFunction f = getFunction(j, cut);
        const NPNClassAndTransformations& row = _npn[f];
        if (row.npnClass == 0) {
            // A constant beats any earlier choice without comparison.
            best.cutIndex = k;
            best.npnclass = row;
            best.implRoot = 0;
            best.delta = 1 - countDeletedNodesConstant(j);
            continue;
        }
        // Literals depend on the leaves of this cut, so the map from the previous cut is cleared.
        resetImplementationMap();
        const NPNClassRecord& record = _npnClassTable[row.npnClass & 0xFFFF];
        // The class number sits in the low 16 bits. A class with fewer inputs than the cut has
        // leaves takes the smaller-input path, and one with more inputs is skipped.
        if (static_cast<std::uint32_t>(record.inputs) < cut->size)
            selectBestImplSmallerInput(j, cut, k, row, best);
        else if (static_cast<std::uint32_t>(record.inputs) == cut->size)
            selectBestImpl(j, cut, k, row, best);
    }
    return best;
}

template <bool SmallerInput>
void RewritingManager::selectImplementation(std::uint32_t j, const CutStruct* cut, int k,
                                            const NPNClassAndTransformations& row, NPNImplInfo& best) {
    const NPNClassRecord& record = _npnClassTable[row.npnClass & 0xFFFF];
    wireInputs(cut, row, SmallerInput, static_cast<unsigned>(record.usedMask));
    for (const int r : record.implementations) {
        ++rw_implschecked;
        // r is a literal and r/2 its database node. A result of zero or more is the existing
        // literal that realises it, and a negative result is minus the nodes it would add.
        const int newNodes = countNewNodes(r / 2);
        assert(newNodes > -1000000000);
        int added;
        if (newNodes >= 0) {
            // The implementation exists already; as node j itself it gains nothing.
            if (static_cast<std::uint32_t>(newNodes / 2) == j)
                continue;
            // Reusing an existing node is costed as one added node.
            added = 1;
        } else {
            added = -newNodes;
        }
        const int deleted = SmallerInput ? countDeletedNodesSmallerInput(j, r / 2) : countDeletedNodes(j, r / 2);
        // Zero means node j is itself reused by the implementation, or that nothing would be
        // freed.
        if (deleted == 0)
            continue;
        const int delta = added - deleted;
        // The exact path keeps only strict savings, while the smaller-input path also accepts
        // delta 0. For example, 2 added and 2 deleted is kept only by the smaller-input path.
        if (SmallerInput ? delta > 0 : delta >= 0)
            continue;
        // On a tie the earlier choice is kept.
        if (best.cutIndex != -1 && delta >= best.delta)
            continue;
        best.cutIndex = k;
        best.npnclass = row;
        best.implRoot = r;
        best.delta = delta;
    }
}

void RewritingManager::selectBestImpl(std::uint32_t j, const CutStruct* cut, int k,
                                      const NPNClassAndTransformations& row, NPNImplInfo& best) {
    selectImplementation<false>(j, cut, k, row, best);
}

void RewritingManager::selectBestImplSmallerInput(std::uint32_t j, const CutStruct* cut, int k,
                                                  const NPNClassAndTransformations& row, NPNImplInfo& best) {
    selectImplementation<true>(j, cut, k, row, best);
}

// Computes, without recursion, the cost of database node id under the current input wiring, and
// memoises it in _impl2node for every database node on the way. Once both parents of a node are
// known, the node's value is either an existing literal found by lookupAnd, or -(1 + the parents'
// negative counts). For example, parents at -1 and literal 10 give -2.
int RewritingManager::countNewNodes(int id) {
    auto entry = [this](int i) -> int& { return _impl2node[static_cast<std::size_t>(i)]; };
    if (entry(id) != notComputed)
        return entry(id);
    // _pending is a scratch stack shared with the other walks, and it must be empty between them.
    assert(_pending.empty());
    _pending.push_back(static_cast<std::uint32_t>(id));
    while (!_pending.empty()) {
        const int c = static_cast<int>(_pending.back());
        if (entry(c) != notComputed) {
            _pending.pop_back();
            continue;
        }
        assert(c >= 4);
        const auto& pair = _rwTable.getAnd(2 * c);
        const int a = pair.first, b = pair.second;
        // An unknown parent is pushed, and c is handled again once that parent is done.
        if (entry(a / 2) == notComputed) {
            _pending.push_back(static_cast<std::uint32_t>(a / 2));
            continue;
        }
        if (entry(b / 2) == notComputed) {
            _pending.push_back(static_cast<std::uint32_t>(b / 2));
            continue;
        }
        const int e = entry(a / 2), g = entry(b / 2);
        if (e < 0 || g < 0) {
            entry(c) = -(1 + (e < 0 ? -e : 0) + (g < 0 ? -g : 0));
        } else {
            // The complement bits of the database edges are applied to the parents' literals
            // before the lookup.
            const int found = lookupAnd(e ^ (a & 1), g ^ (b & 1));
            if (found < 0)
                entry(c) = -1;
            else if (_nodes[static_cast<std::uint32_t>(found) / 2].ref == 0)
                // Reusing a released node revives its cone: only a large
                // saving may pay for that.
                entry(c) = -1000;
            else
                entry(c) = found;
        }
        _touchedImpl.push_back(c);
        _pending.pop_back();
    }
    return entry(id);
}

// First stamps every existing node that the implementation would reuse, found by walking down the
// database nodes until mapped literals are reached. It then simulates removing node j: each node's
// _deleteCount starts at its reference count and loses one per freed user, and a node counts as
// deleted once nothing holds it. Constant mode skips the stamping.
int RewritingManager::countDeleted(std::uint32_t nodeindex, int implindex, DeletionMode mode) {
    assert(mode == DeletionMode::Constant || _impl2node[static_cast<std::size_t>(implindex)] > -1000000000);
    assert(!_nodes[nodeindex].var);
    assert(_pending.empty());
    if (_stamp.size() < _maxNodes)
        _stamp.resize(_maxNodes, 0);
    if (mode != DeletionMode::Constant) {
        _pending.push_back(static_cast<std::uint32_t>(implindex));
        while (!_pending.empty()) {
            const int c = static_cast<int>(_pending.back());
            const int l = _impl2node[static_cast<std::size_t>(c)];
            if (l >= 0) {
                // In smaller-input mode, reused nodes are also queued so that their own cones get
                // stamped below.
                stamp(static_cast<std::uint32_t>(l) / 2);
                if (mode == DeletionMode::SmallerInput)
                    _visited.push_back(static_cast<std::uint32_t>(l) / 2);
                _pending.pop_back();
                continue;
            }
            assert(c >= 4);
            const auto& pair = _rwTable.getAnd(2 * c);
            _pending.back() = static_cast<std::uint32_t>(pair.first / 2);
            _pending.push_back(static_cast<std::uint32_t>(pair.second / 2));
        }
        // If j itself would be reused, nothing is deleted. The stamp counter is bumped, which
        // discards this call's stamps.
        if (stamped(nodeindex)) {
            _visited.clear();
            ++_currentStamp;
            return 0;
        }
        if (mode == DeletionMode::SmallerInput) {
            // Nothing below a reused node can be freed either.
            std::vector<std::uint32_t>& stack = _visited;
            while (!stack.empty()) {
                const std::uint32_t i = stack.back();
                stack.pop_back();
                const NodeStruct& ns = _nodes[i];
                if (ns.var)
                    continue;
                for (const std::uint32_t p : {ns.parent1, ns.parent2})
                    if (!stamped(p)) {
                        stamp(p);
                        stack.push_back(p);
                    }
            }
        }
    }
    if (_deleteCount.size() < _maxNodes)
        _deleteCount.resize(_maxNodes, -1);
    int deleted = 0;
    _deleteCount[nodeindex] = 1;
    _visited.push_back(nodeindex);
    _pending.push_back(nodeindex);
    while (!_pending.empty()) {
        const std::uint32_t w = _pending.back();
        _pending.pop_back();
        int& r = _deleteCount[w];
        if (r < 0) {
            // On the first visit, the freed reference is subtracted unless the node is stamped,
            // because a stamped node keeps a reference for its reuse. For example, ref 1 unstamped
            // gives 0 and the node is deleted, while ref 2 gives 1 and the node survives until a
            // second user frees it.
            r = static_cast<int>(_nodes[w].ref) - (stamped(w) ? 0 : 1);
            _visited.push_back(w);
        } else {
            --r;
        }
        if (r >= 1)
            continue;
        assert(mode == DeletionMode::Exact ? r == 0 : r >= 0);
        assert(!_nodes[w].var);
        ++deleted;
        _pending.push_back(_nodes[w].parent1);
        _pending.push_back(_nodes[w].parent2);
    }
    // Only the entries that were visited return to -1, and bumping the stamp counter clears all
    // stamps, so the next call starts clean.
    for (const std::uint32_t v : _visited)
        _deleteCount[v] = -1;
    _visited.clear();
    ++_currentStamp;
    return deleted;
}

int RewritingManager::countDeletedNodes(std::uint32_t j, int id) { return countDeleted(j, id, DeletionMode::Exact); }

int RewritingManager::countDeletedNodesSmallerInput(std::uint32_t j, int id) {
    return countDeleted(j, id, DeletionMode::SmallerInput);
}

int RewritingManager::countDeletedNodesConstant(std::uint32_t j) { return countDeleted(j, 0, DeletionMode::Constant); }

// Makes node j the AND of literals t and u with the given nand bit, and keeps structural hashing,
// reference counts and cuts in step. refsTaken tells the function that the caller already
// referenced the new parents.
void RewritingManager::rewire(std::uint32_t j, int t, int u, bool nand, bool refsTaken) {
    NodeStruct& ns = _nodes[j];
    assert(!ns.var);
    // New references first: the old parents may hold the new ones.
    if (!refsTaken) {
        refNode(static_cast<std::uint32_t>(t) / 2);
        refNode(static_cast<std::uint32_t>(u) / 2);
    }
    _modified[j] = 1;
    // The hash entry has to be erased under the old parents' key before they are overwritten.
    strashErase(static_cast<int>(2 * ns.parent1 + ns.neg1), static_cast<int>(2 * ns.parent2 + ns.neg2));
    const std::uint32_t old1 = ns.parent1, old2 = ns.parent2;
    derefNode(old1);
    derefNode(old2);
    ns.parent1 = static_cast<std::uint32_t>(t) / 2;
    ns.parent2 = static_cast<std::uint32_t>(u) / 2;
    ns.neg1 = static_cast<std::uint32_t>(t) & 1;
    ns.neg2 = static_cast<std::uint32_t>(u) & 1;
    ns.nand = nand ? 1 : 0;
    strashInsert(t, u, static_cast<int>(2 * j + ns.nand));
    // Node j's fanin changed, so its cuts are recomputed.
    freeCuts(_cuts[j]);
    _cuts[j] = nullptr;
    computeCuts(j);
}

// Builds implementation implRoot under cut leaves in place of node j. Intermediate database nodes
// are reused through lookupAnd or appended as new table nodes, and the database root rewires j
// itself. The output is inverted when the transformation's output negation differs from the root
// literal's complement bit.
void RewritingManager::buildNewCone(std::uint32_t j, const CutStruct* cut, const NPNImplInfo& bestImpl) {
    assert(bestImpl.npnclass.npnClass != 0);
    resetImplementationMap();
    wireInputs(cut, bestImpl.npnclass, false, 0);
    const bool nand = npn::outputNegation(bestImpl.npnclass.inverseTransformation) != ((bestImpl.implRoot & 1) != 0);
    const int bottom = bestImpl.implRoot / 2;
    assert(_pending.empty());
    _pending.push_back(static_cast<std::uint32_t>(bottom));
    while (!_pending.empty()) {
        const int J = static_cast<int>(_pending.back());
        // The bottom of the stack is always the database root, which is the node that rewires j.
        const bool isBottom = _pending.size() == 1;
        const int l = _impl2node[static_cast<std::size_t>(J)];
        if (l >= 0 && !isBottom) {
            _pending.pop_back();
            continue;
        }
        if (l >= 0) {
            // The implementation is a single input: node j becomes a buffer of
            // that leaf's literal.
            const auto leaf = static_cast<std::uint32_t>(l) / 2;
            _built.push_back(leaf);
            if (leaf != j) {
                refNode(leaf);
                // Two references are taken, one for each parent edge, because rewire is told the
                // references are already taken.
                refNode(leaf);
                rewire(j, l, l, nand, true);
            }
            _pending.pop_back();
            continue;
        }
        const auto& pair = _rwTable.getAnd(2 * J);
        const int a = pair.first, b = pair.second;
        if (_impl2node[static_cast<std::size_t>(a / 2)] < 0) {
            _pending.push_back(static_cast<std::uint32_t>(a / 2));
            continue;
        }
        if (_impl2node[static_cast<std::size_t>(b / 2)] < 0) {
            _pending.push_back(static_cast<std::uint32_t>(b / 2));
            continue;
        }
        const int t = _impl2node[static_cast<std::size_t>(a / 2)] ^ (a & 1);
        const int u = _impl2node[static_cast<std::size_t>(b / 2)] ^ (b & 1);
        if (!isBottom) {
            const int w = lookupAnd(t, u);
            if (w >= 0) {
                assert(w % 2 == static_cast<int>(_nodes[static_cast<std::uint32_t>(w) / 2].nand));
                _impl2node[static_cast<std::size_t>(J)] = w;
                _touchedImpl.push_back(J);
                _built.push_back(static_cast<std::uint32_t>(w) / 2);
            } else {
                // When the table is full, grow makes room before the new node is appended.
                if (_numNodes == _maxNodes)
                    grow();
                const std::uint32_t x = _numNodes++;
                NodeStruct& ns = _nodes[x];
                ns.var = 0;
                ns.nand = 0;
                ns.neg1 = static_cast<std::uint32_t>(t) & 1;
                ns.neg2 = static_cast<std::uint32_t>(u) & 1;
                ns.parent1 = static_cast<std::uint32_t>(t) / 2;
                ns.parent2 = static_cast<std::uint32_t>(u) / 2;
                // The new node starts unreferenced. Its parents are referenced here, and its own
                // reference comes from whichever node uses it next in this build.
                ns.ref = 0;
                _released[x] = 0;
                _rewritten[x] = 0;
                _modified[x] = 1;
                refNode(ns.parent1);
                refNode(ns.parent2);
                _impl2node[static_cast<std::size_t>(J)] = static_cast<int>(2 * x);
                _touchedImpl.push_back(J);
                strashInsert(t, u, static_cast<int>(2 * x));
                computeCuts(x);
                _built.push_back(x);
            }
        } else {
            rewire(j, t, u, nand, false);
        }
        _pending.pop_back();
    }
    // j, every node built or reused, and all their transitive parents are marked, so this pass
    // does not rewrite them again.
    markRewritten(j);
    for (const std::uint32_t b : _built)
        markRewritten(b);
    _built.clear();
}

// Turns node j into a constant without removing it. Its parents become literals 0 and 1 of node 0,
// and x AND NOT x is false whatever node 0 is, so the nand bit alone gives the value.
void RewritingManager::buildNewConeConstant(std::uint32_t j, bool value) {
    NodeStruct& ns = _nodes[j];
    assert(!ns.var);
    // One reference is taken for each of the two parent edges onto node 0.
    refNode(0);
    refNode(0);
    _modified[j] = 1;
    strashErase(static_cast<int>(2 * ns.parent1 + ns.neg1), static_cast<int>(2 * ns.parent2 + ns.neg2));
    const std::uint32_t old1 = ns.parent1, old2 = ns.parent2;
    derefNode(old1);
    derefNode(old2);
    ns.parent1 = ns.parent2 = 0;
    ns.neg1 = 0;
    ns.neg2 = 1;
    ns.nand = value ? 1 : 0;
    strashInsert(0, 1, static_cast<int>(2 * j + ns.nand));
    CutStruct* old = _cuts[j];
    // Keep only the trivial cut, which heads the list.
    _cuts[j] = old;
    freeCuts(old->next);
    old->next = nullptr;
    markRewritten(j);
}

// Marks node i and all of its transitive parents, and stops at nodes that are already marked.
void RewritingManager::markRewritten(std::uint32_t i) {
    assert(_pending.empty());
    _pending.push_back(i);
    while (!_pending.empty()) {
        const std::uint32_t k = _pending.back();
        _pending.pop_back();
        if (_rewritten[k])
            continue;
        _rewritten[k] = 1;
        if (!_nodes[k].var) {
            _pending.push_back(_nodes[k].parent1);
            _pending.push_back(_nodes[k].parent2);
        }
    }
}

} // namespace pravix
