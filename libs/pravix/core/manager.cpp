// Construction and teardown of the manager, variables, the node and vector
// pools, the node list, the simulation switch and the integrity checks.
#include "core/manager.hpp"
#include "core/walks.hpp"

#include "satcore.hpp"

#include <algorithm>
#include <iostream>

namespace pravix {

// Every Graph returned by create() is a Manager.
std::unique_ptr<Graph> Graph::create() { return std::make_unique<Manager>(); }

// Members are built in declaration order, so the table exists before the constant handles are
// inserted into it. Those handles get the constant indices and take no slot.
Manager::Manager()
    : _extRefTable(new ExtRefTable), _solver(new satcore::IncrementalSolver),
      _constFalse(_extRefTable, InternalEdgeRef()), _constTrue(_extRefTable, InternalEdgeRef(nullptr, true)),
      _rewritingManager(this), _fraigManager(this) {}

// Handles and table slots release their references first. The manager's own variable references go
// next. garbageCollect() then moves every node into the pool, which is deleted last. The table is
// orphaned rather than deleted, because callers may still hold handles.
Manager::~Manager() {
    _solver.reset();
    _constFalse.release();
    _constTrue.release();
    // Handles still held by callers lose their functions here; the table
    // itself lives on until the last of them is released (see orphan()).
    _extRefTable->clear();
    for (Node* n : _variables) {
        // Variables lose the manager's reference directly instead of through deref(). The
        // assertion requires that nothing else still holds one.
        --n->_refCount;
        --_nodeCount;
        assert(n->refCount() == 0);
    }
    garbageCollect();
    assert(_nodeCount == 0);
    assert(_dead == 0);
    _variables.clear();
    for (Node* n : _freeNodes)
        delete n;
    _freeNodes.clear();
    for (SimVector* v : _freeSimVectors)
        delete v;
    _freeSimVectors.clear();
    _extRefTable->orphan();
    _extRefTable = nullptr;
}

// ---- Variables -------------------------------------------------------------------

InternalEdgeRef Manager::addVariableInternal(const std::string& name) {
    // A duplicate non-empty name fails the assertion. Empty names are allowed any number of times
    // and never enter the name map.
    assert(name == "" || _varMap.find(name) == _varMap.end());
    const std::size_t index = _variables.size();
    Node* n = newNode(static_cast<int>(index));
    n->setFlags(Node::Reduced | Node::Unchanged);
    // This is the manager's own reference, kept until destruction; the returned edge takes a
    // separate one.
    ref(n);
    _variables.push_back(n);
    _variableNames.push_back(name);
    if (!name.empty())
        _varMap[name] = static_cast<std::int32_t>(index);
    // With creation off, the variable is recorded so that switching creation on later gives it its
    // random vector.
    if (_simCreation) {
        n->_sim->generateRandom(_simRandom, SimVector::BinCount);
        _simTable.insert(n);
    } else {
        _madeWithoutVector.push_back(n);
    }
    addToNodesList(n);
    // Two draws from the temporary-simulation generator, combined as r1 XOR (r2 shifted left by
    // one), set the node's temporary simulation word.
    const std::uint32_t r1 = static_cast<std::uint32_t>(rand_r(&_tempSimRandom._seed));
    const std::uint32_t r2 = static_cast<std::uint32_t>(rand_r(&_tempSimRandom._seed));
    n->_tempSim = static_cast<std::uint32_t>(r1 ^ (r2 << 1));
    return InternalEdgeRef(n, false);
}

EdgeRef Manager::addVariable(const std::string& name) { return EdgeRef(_extRefTable, addVariableInternal(name)); }

EdgeRef Manager::lookupVariable(const std::string& name) {
    auto v = _varMap.find(name);
    assert(v != _varMap.end());
    return EdgeRef(_extRefTable, variableInternal(static_cast<std::size_t>(v->second)));
}

InternalEdgeRef Manager::variableInternal(std::size_t index) const {
    assert(isVarIndexValid(index));
    return InternalEdgeRef(_variables[index], false);
}

const std::string& Manager::variableName(std::size_t index) const {
    assert(isVarIndexValid(index));
    return _variableNames[index];
}

// ---- Handle vectors ---------------------------------------------------------------

EdgeRef Manager::And(const std::vector<EdgeRef>& v) {
    // Converting takes one internal reference per input, and andVector consumes the vector.
    std::vector<InternalEdgeRef> edges = toInternalVector(v);
    return EdgeRef(_extRefTable, andVector(edges));
}

EdgeRef Manager::Or(const std::vector<EdgeRef>& v) {
    std::vector<InternalEdgeRef> edges = toInternalVector(v);
    return EdgeRef(_extRefTable, orVector(edges));
}

// ---- Nodes, pools, list ----------------------------------------------------------

Node* Manager::newNode(int varIndex) { return new Node(this, varIndex); }

// Pooled nodes come back without a vector, because freeNode() strips it, so one is attached here
// only while creation is on.
Node* Manager::newNode(const InternalEdgeRef& p1, const InternalEdgeRef& p2) {
    if (_freeNodes.empty())
        return new Node(this, p1, p2);
    Node* n = _freeNodes.back();
    _freeNodes.pop_back();
    if (_simCreation)
        n->_sim = newSimVector();
    n->reinit(this, p1, p2);
    return n;
}

// The vector goes back to its own pool, which keeps the rule that pooled nodes own no vector.
void Manager::freeNode(Node* n) {
    if (n->_sim != nullptr) {
        freeSimVector(n->_sim);
        n->_sim = nullptr;
    }
    _freeNodes.push_back(n);
}

SimVector* Manager::newSimVector() {
    if (_freeSimVectors.empty())
        return new SimVector;
    SimVector* v = _freeSimVectors.back();
    _freeSimVectors.pop_back();
    // A recycled vector may still carry its previous owner's class links.
    v->clearClassLinks();
    return v;
}

// Appending at the tail keeps the list topological, since a node is made after its parents. This
// relies on _lastNode naming the real tail, which garbageCollect() restores.
void Manager::addToNodesList(Node* n) {
    if (_lastNode != nullptr) {
        assert(_lastNode->_nextNode == 0);
        _lastNode->_nextNode = n;
    } else {
        assert(_nodes == 0);
        _nodes = n;
    }
    n->_nextNode = nullptr;
    _lastNode = n;
}

// ---- Simulation switch ----------------------------------------------------------

void Manager::toggleSimCreation(bool on) {
    // Automatic FRAIGing requires vector creation, so switching creation off is refused while
    // FRAIGing is on.
    assert(!automaticFRAIGing() || simCreation());
    if (!on && _automaticFRAIGing) {
        std::cout << "WARNING: You are trying to disable sim vector creation while automatic\n"
                     "fraiging is enabled. This is not possible!\nLeaving sim vector creation enabled!"
                  << std::endl;
        return;
    }
    if (on == _simCreation)
        return;
    _simCreation = on;
    // Switching off only sets the flag; nodes made or revived from then on go to
    // _madeWithoutVector.
    if (!on)
        return;
    // Only the nodes made or revived while creation was off can lack a
    // vector. Dead ones among them stay without: most are freed unrevived,
    // and reclaim() gives one to each node it revives.
    std::vector<Node*> pending;
    // The swap empties the member list at once. Dead non-variable nodes in it are left without
    // vectors.
    pending.swap(_madeWithoutVector);
    for (Node* n : pending)
        if (n->_refCount != 0 || n->isVar())
            giveVectors(n);
}

void Manager::giveVectors(Node* n) {
    // Parents first, over the vectorless part of the cone only: the parents
    // of a live node are live, and live nodes lack a vector only when they
    // were made or revived while creation was off.
    auto hasVector = [](const Node* t) { return t == nullptr || t->_sim != nullptr; };
    // Post-order visits parents before children, so each AND node's vector is computed from parent
    // vectors already present. The walk stops at nodes that already have a vector.
    postOrder(n, _vectorless, hasVector, [this](Node* t) {
        t->_sim = newSimVector();
        if (t->isVar())
            t->_sim->generateRandom(_simRandom, SimVector::BinCount);
        else
            t->_sim->assignAnd(*t->_parent1.node()->_sim, t->_parent1.isInverted(), *t->_parent2.node()->_sim,
                               t->_parent2.isInverted(), t->isNAND());
        _simTable.insert(t);
    });
}

// ---- Integrity checks ------------------------------------------------------------

void Manager::checkIntegrity() {
    std::cout << "integrity check" << std::endl;
    _uniqueTable.checkIntegrity(_nodes);
    if (_simCreation)
        _simTable.checkIntegrity(_nodes);
    std::uint64_t live = 0, dead = 0, unreduced = 0;
    for (Node* n = _nodes; n != nullptr; n = n->_nextNode) {
        if (n->_refCount != 0)
            ++live;
        else
            ++dead;
        if (!n->isReduced())
            ++unreduced;
    }
    if (live != _nodeCount || dead != _dead || unreduced != _unreduced) {
        std::cout << "bad counts:" << std::endl;
        std::cout << "nodes:     " << live << " " << _nodeCount << std::endl;
        std::cout << "dead:      " << dead << " " << _dead << std::endl;
        std::cout << "unreduced: " << unreduced << " " << _unreduced << std::endl;
        assert(false);
    }
    // Counts the references the structure proves: one per variable (the manager's), one per parent
    // of each live AND node, and one per live non-constant table slot. Dead nodes are skipped
    // because dying released their parents. Caches and other holders may add more, so a node's
    // count only has to be at least this.
    std::map<Node*, std::int64_t> seen;
    for (Node* n = _nodes; n != nullptr; n = n->_nextNode) {
        if (n->isVar()) {
            ++seen[n];
        } else if (n->_refCount != 0) {
            ++seen[n->_parent1.node()];
            ++seen[n->_parent2.node()];
        }
    }
    for (const ExtRefTable::Slot& s : _extRefTable->slots())
        if (s._refCount != 0 && !s._target.isConstant())
            ++seen[s._target.node()];
    bool valid = true;
    for (const auto& entry : seen) {
        if (entry.first->_refCount < entry.second) {
            std::cout << "node " << entry.first << " has a refcount of " << entry.first->_refCount
                      << " but is referenced at least " << entry.second << " times" << std::endl;
            valid = false;
        }
    }
    assert(valid);
    (void)valid;
    std::cout << "everything is ok!" << std::endl;
}

void Manager::checkNodesList() {
    // Checks topological order: walking the list, each AND node's parents must already be marked,
    // that is, appear earlier. The first failure is printed and aborts the process.
    lockFlags<Node::Mark1>();
    std::size_t position = 0;
    for (Node* n = _nodes; n != nullptr; n = n->_nextNode, ++position) {
        if (n->isVar() || (n->_parent1.node()->flag<Node::Mark1>() && n->_parent2.node()->flag<Node::Mark1>())) {
            n->setFlags(Node::Mark1);
            continue;
        }
        std::cout << "check failed on node #" << position << " (id=" << n->_index << ")" << std::endl;
        std::cout << *n << std::endl;
        if (!n->_parent1.node()->flag<Node::Mark1>())
            std::cout << "first parent: " << n->_parent1 << std::endl;
        if (!n->_parent2.node()->flag<Node::Mark1>())
            std::cout << "second parent: " << n->_parent2 << std::endl;
        std::abort();
    }
    // The marks are cleared before the flag is unlocked for other walks.
    for (Node* n = _nodes; n != nullptr; n = n->_nextNode)
        n->clearFlags(Node::Mark1);
    unlockFlags<Node::Mark1>();
}

// ---- Modification marks ----------------------------------------------------------

int Manager::modifiedNodes() const {
    // Counts nodes without the Unchanged flag. Variables get that flag at creation, and the
    // assertion requires that they keep it.
    int count = 0;
    for (Node* n = _nodes; n != nullptr; n = n->_nextNode) {
        if (!n->flag<Node::Unchanged>()) {
            assert(!(n->isVar()));
            ++count;
        }
    }
    return count;
}

// Marks every node in the list, live or dead, as unchanged.
void Manager::resetModified() {
    for (Node* n = _nodes; n != nullptr; n = n->_nextNode)
        n->setFlags(Node::Unchanged);
}

} // namespace pravix
