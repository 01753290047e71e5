// Release, revival and freeing of nodes. Both walks are iterative over
// process-wide stacks, so releasing or reviving a cone of millions of nodes
// needs neither recursion nor allocation per call.
#include "core/manager.hpp"

#include "cputime.hpp"
#include "simplestack.hpp"

#include <algorithm>
#include <vector>

namespace pravix {

// Releases one reference on n. A node whose count reaches zero stays in the node list as dead and
// releases its parents in turn, until garbageCollect() frees it or reclaim() revives it. The null
// pushed first marks the bottom of the shared stack, and the assertion requires that stack to
// start empty.
void Manager::recursiveDeref(Node* n) {
    assert(n != 0);
    assert(n->refCount() != 0);
    if (n->_refCount > 1) {
        --n->_refCount;
        return;
    }
    static ostrel::SimpleStack<Node*> stk(1024);
    assert(stk.empty());
    Statistics& s = Statistics::instance();
    stk.push(nullptr);
    Node* c = n;
    for (;;) {
        assert(c->refCount() != 0);
        // A node that still has other references loses only one, and the walk resumes with the
        // next pending node.
        if (c->_refCount > 1) {
            --c->_refCount;
            c = stk.pop();
            if (c == nullptr)
                break;
            continue;
        }
        assert(!(c->isVar()));
        // A dying key hands the references of its cached values to this walk,
        // which releases them like parents; no nested release runs.
        Node* values[2];
        if (c->isCacheValid()) {
            const int k = _cache.removeOnDeath(c, values);
            for (int i = 0; i < k; ++i)
                stk.push(values[i]);
        }
        if (c->isZCacheValid()) {
            const int k = _pairCache.removeOnDeath(c, values);
            for (int i = 0; i < k; ++i)
                stk.push(values[i]);
        }
        c->_refCount = 0;
        --_nodeCount;
        ++_dead;
        if (_dead > s.maxDead)
            s.maxDead = _dead;
        // A dying node releases both parents: the first waits on the stack and the second is
        // handled at once.
        stk.push(c->_parent1.node());
        c = c->_parent2.node();
    }
}

// Revives the dead node n and its dead cone, restoring the parent references each revived node
// holds. n is pushed first as the stack's bottom, so popping it back ends the walk without
// counting it again. It is then left at count zero and outside both _dead and _nodeCount, so that
// the caller's ref() brings it to one.
void Manager::reclaim(Node* n) {
    assert(n != 0);
    assert(n->refCount() == 0);
    const std::uint64_t deadBefore = _dead;
    static ostrel::SimpleStack<Node*> stk(1024);
    static std::vector<Node*> revived;
    revived.clear();
    Statistics& s = Statistics::instance();
    stk.push(n);
    Node* c = n;
    for (;;) {
        if (c->_refCount == 0) {
            assert(!(c->isVar()));
            // Revived nodes without a vector get one only after the walk, once every count is
            // restored. With creation off, they are recorded for toggleSimCreation() instead.
            if (c->_sim == nullptr)
                (_simCreation ? revived : _madeWithoutVector).push_back(c);
            c->_refCount = 1;
            ++s.reclaimed;
            --_dead;
            ++_nodeCount;
            stk.push(c->_parent1.node());
            c = c->_parent2.node();
            continue;
        }
        ++c->_refCount;
        c = stk.pop();
        if (stk.empty())
            break;
    }
    // For example, reviving n and one dead parent lowers _dead by 2 and adds 2 here.
    _reclaimed += deadBefore - _dead;
    for (Node* r : revived)
        giveVectors(r);
    assert(n->refCount() == 1);
    n->_refCount = 0;
    --_nodeCount;
}

void Manager::garbageCollect() {
    Statistics& s = Statistics::instance();
    ++s.garbageCollections;
    const double start = ostrel::cpuTime();
    _uniqueTable.garbageCollect();
    _simTable.garbageCollect();
    // Dead entries are dropped before the loop below frees those nodes, so the list never holds
    // pooled nodes.
    if (!_madeWithoutVector.empty())
        _madeWithoutVector.erase(std::remove_if(_madeWithoutVector.begin(), _madeWithoutVector.end(),
                                                [](Node* x) { return x->_refCount == 0 && !x->isVar(); }),
                                 _madeWithoutVector.end());
    Node* p = nullptr;
    _lastNode = nullptr;
    // Unlinks and pools every dead node. _lastNode ends on the last live node, so later appends go
    // after it.
    Node* n = _nodes;
    while (n != nullptr) {
        Node* next = n->_nextNode;
        if (n->_refCount > 0) {
            p = n;
            _lastNode = n;
        } else {
            if (n->_index > 0)
                --_dead;
            if (!n->isReduced())
                --_unreduced;
            ++s.deleted;
            assert(!(n->isCacheValid()));
            assert(!(n->isZCacheValid()));
            if (n->_satVar != -1) {
                _satNodes.erase(n);
                n->_satVar = -1;
            }
            if (p == nullptr)
                _nodes = next;
            else
                p->_nextNode = next;
            freeNode(n);
        }
        n = next;
    }
    s.gcTime += ostrel::cpuTime() - start;
}

} // namespace pravix
