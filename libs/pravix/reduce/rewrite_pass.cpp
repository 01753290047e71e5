// The rewriting passes: copy the graph into the table, visit its nodes in
// order, replace where the estimate promises a saving, then rebuild the graph
// from the table by rewiring existing nodes in place and creating new ones by
// structural hashing.
#include "reduce/rewriting_manager.hpp"

#include "pravix/edge_ref.hpp"
#include "core/manager.hpp"
#include "cputime.hpp"

#include <cassert>
#include <iostream>

namespace pravix {

RewritingManager::RewritingManager(Manager* manager) : _manager(manager), _npn(npn::table()) {
    // The class table is sized before loading. Loading reassigns it and takes table references,
    // which the destructor gives back.
    _npnClassTable.assign(npn::numClasses, NPNClassRecord());
    loadStaticRWDB();
}

RewritingManager::~RewritingManager() {
    releaseRewriteDatabase(_rwTable, _npnClassTable);
    _backMap.clear();
}

void RewritingManager::loadStaticRWDB() {
    loadRewriteDatabase(_rwTable, _npnClassTable);
    // There is one entry per table id plus four, so input ids 0 to 3 written by wireInputs fit.
    // All entries start as notComputed.
    _impl2node.assign(_rwTable.size() + 4, notComputed);
    _touchedImpl.clear();
}

// Visits nodes 0 to last-1 in index order and rewrites each one where a saving is estimated. Nodes
// that buildNewCone appends get indices at or past last and are not visited. The return value is
// the sum of estimated deltas, where a negative sum means fewer nodes.
long RewritingManager::runNodeLoop(std::uint32_t last, std::uint64_t& rewrittenCounter) {
    long estimate = 0;
    for (std::uint32_t j = 0; j < last; ++j) {
        if (_rewritten[j] || _nodes[j].ref == 0)
            continue;
        CutStruct* cuts = _cuts[j] != nullptr ? _cuts[j] : computeCuts(j);
        const NodeStruct& ns = _nodes[j];
        if (ns.var)
            continue;
        // Only a node that holds the last reference of one of its parents can
        // free anything.
        if (_nodes[ns.parent1].ref >= 2 && _nodes[ns.parent2].ref >= 2)
            continue;
        ++rw_nodeschecked;
        const NPNImplInfo best = findBestImplementation(j, cuts);
        if (best.cutIndex < 0)
            continue;
        ++rewrittenCounter;
        estimate += best.delta;
        const CutStruct* cut = _cuts[j];
        // cutIndex counts positions over the whole list, including the cuts of size 0 or 1 that
        // were skipped, so the walk starts at the head.
        for (int k = 0; k < best.cutIndex; ++k)
            cut = cut->next;
        // Class 0 is a constant function. Its truth table must be all zeros or all ones (0xFFFF),
        // and the all-ones case makes the node constant true.
        if (best.npnclass.npnClass != 0) {
            buildNewCone(j, cut, best);
        } else {
            const FourInputFunction f0 = getFunction(j, cut);
            assert(f0 == 0 || f0 == 0xFFFF);
            buildNewConeConstant(j, f0 == 0xFFFF);
        }
    }
    return estimate;
}

void RewritingManager::runPass(Node* excludedCone) {
    // An empty graph returns before any statistic is counted.
    if (_manager->firstNode() == nullptr)
        return;
    ++rw_applications;
    const double start = ostrel::cpuTime();
    // Garbage is collected first so no dead node gets copied. The before count is taken
    // afterwards, so rw_delta measures only this pass.
    _manager->garbageCollect();
    _manager->resetSolver(true);
    assert(_manager->deadNodeCount() == 0);
    const auto before = static_cast<std::int64_t>(_manager->nodeCount());

    resetImplementationMap();
    std::fill(_impl2node.begin(), _impl2node.end(), notComputed);
    _stamp.clear();
    _currentStamp = 0;
    loadGraph();
    const std::uint32_t n = _numNodes;
    // Every node in the cone of the given node is marked rewritten, so runNodeLoop skips all of
    // them.
    if (excludedCone != nullptr)
        for (Node* c : excludedCone->cone())
            _rewritten[_id.at(c)] = 1;

    rw_estdelta += runNodeLoop(n, rw_rewritten);

    rebuildGraph();
    // This is the measured change in node count, to be set against the estimate summed into
    // rw_estdelta.
    rw_delta += static_cast<std::int64_t>(_manager->nodeCount()) - before;
    rw_time += ostrel::cpuTime() - start;
}

void RewritingManager::rewrite() { runPass(nullptr); }

void RewritingManager::rewriteCone(Node* n) {
    // A null node, a variable or an unreferenced node returns without running a pass.
    if (n == nullptr || n->isVar() || n->refCount() == 0)
        return;
    runPass(n);
}

void RewritingManager::rebuildGraph() {
    const std::uint32_t n = static_cast<std::uint32_t>(_manager->nodeCount());
    // An index i below the length of this list is treated as the i-th existing node, reused in
    // place. Larger indices are nodes created in the table, and they are built by structural
    // hashing.
    _backMap.reserve(n);
    for (Node* g = _manager->firstNode(); g != nullptr; g = g->nextNode())
        _backMap.emplace_back(g, false);
    assert(_backMap.size() == n);
    (void)n;
    std::vector<bool> done(_numNodes, false);
    std::vector<InternalEdgeRef> rebuilt(_numNodes);
    // Constant handles and free slots name no node.
    for (const ExtRefTable::Slot& slot : _manager->extRefTable()->slots()) {
        if (slot._refCount == 0 || slot._target.isConstant())
            continue;
        const std::uint32_t i = _id.at(slot._target.node());
        if (!done[i])
            recursiveRebuild(i, done, rebuilt);
    }
    rebuilt.clear();
    _backMap.clear();
    _manager->fixNodesList();
    _manager->garbageCollect();
}

void RewritingManager::recursiveRebuild(std::uint32_t root, std::vector<bool>& done,
                                        std::vector<InternalEdgeRef>& rebuilt) {
    // Parents are visited before their child, so rebuilt entries for both parents are ready when
    // node i is handled.
    parentsFirst(root, done, [&](std::uint32_t i) {
        const NodeStruct& ns = _nodes[i];
        if (ns.var) {
            assert(i < _backMap.size());
            assert(_backMap[i].node()->isVar());
            rebuilt[i] = _backMap[i];
            return;
        }
        const InternalEdgeRef p1 = rebuilt[ns.parent1].notIf(ns.neg1 != 0);
        const InternalEdgeRef p2 = rebuilt[ns.parent2].notIf(ns.neg2 != 0);
        if (i >= _backMap.size()) {
            // Structural hashing may return an existing node. The table's nand bit becomes an
            // inversion of the resulting edge.
            rebuilt[i] = _manager->strashAnd(p1, p2).notIf(ns.nand != 0);
            return;
        }
        Node* g = _backMap[i].node();
        // The parents match in either order, since the AND is commutative.
        const bool same = (g->parent1().word() == p1.word() && g->parent2().word() == p2.word()) ||
                          (g->parent1().word() == p2.word() && g->parent2().word() == p1.word());
        if (same) {
            assert(g->isNAND() == (ns.nand != 0));
        } else {
            // The unique table is keyed on the parents, so the node is removed before they change
            // and reinserted afterwards.
            _manager->_uniqueTable.remove(g);
            if (ns.nand)
                g->setFlags(Node::Nand);
            else
                g->clearFlags(Node::Nand);
            // New references are taken before old ones are dropped. A parent that is both old and
            // new therefore never falls to zero in between.
            _manager->ref(p1.node());
            _manager->ref(p2.node());
            _manager->deref(g->_parent1.node());
            _manager->deref(g->_parent2.node());
            // The parent with the lower index comes first, as the AND operation orders them.
            const bool swap = p1.node()->index() > p2.node()->index();
            g->_parent1 = swap ? Edge(p2) : Edge(p1);
            g->_parent2 = swap ? Edge(p1) : Edge(p2);
            _manager->_uniqueTable.insert(g);
        }
        // In both branches the existing node object is kept, so handles that point at it stay
        // valid.
        rebuilt[i] = _backMap[i];
    });
}

// Rewrites only the cone of e in the table, then builds the result beside the graph with the AND
// operator, without touching the cone's existing nodes. The return value is a new handle.
EdgeRef RewritingManager::localRewriteCone(const EdgeRef& e) {
    const InternalEdgeRef& iroot = e.getInternal();
    // Constants and variables come back unchanged.
    if (iroot.isConstant() || iroot.node()->isVar())
        return e;
    assert(iroot.node()->refCount() > 0);
    ++rw_local_applications;
    const double start = ostrel::cpuTime();
    const auto globalBefore = static_cast<std::int64_t>(_manager->nodeCount());
    const std::vector<Node*> cone = iroot.node()->coneVector();

    resetImplementationMap();
    std::fill(_impl2node.begin(), _impl2node.end(), notComputed);
    _stamp.clear();
    _currentStamp = 0;
    loadNodes(cone);
    const long estimate = runNodeLoop(_numNodes, rw_local_rewritten);

    // Bottom-up rebuild beside the graph.
    std::vector<InternalEdgeRef> rebuilt(_numNodes);
    std::vector<bool> done(_numNodes, false);
    // The position of a node in cone is used as its table index, so cone variables are seeded in
    // place and marked done.
    for (std::uint32_t i = 0; i < cone.size(); ++i)
        if (cone[i]->isVar()) {
            rebuilt[i] = InternalEdgeRef(cone[i], false);
            done[i] = true;
        }
    const std::uint32_t rootIndex = _id.at(iroot.node());
    parentsFirst(rootIndex, done, [&](std::uint32_t i) {
        const NodeStruct& ns = _nodes[i];
        // Variables of the cone were rebuilt first.
        assert(!ns.var);
        rebuilt[i] = (rebuilt[ns.parent1].notIf(ns.neg1 != 0) & rebuilt[ns.parent2].notIf(ns.neg2 != 0))
                         .notIf(ns.nand != 0);
    });
    // The inversion of the root handle is applied again on top of the rebuilt root.
    const InternalEdgeRef result = rebuilt[rootIndex].notIf(iroot.isInverted());
    rebuilt.clear();
    // The size of the result cone minus the old cone size; a negative value means the cone shrank.
    // The globaldelta printed below is the change in the whole manager.
    const auto delta = static_cast<std::int64_t>(result.nodeCount()) - static_cast<std::int64_t>(cone.size());
    rw_local_delta += delta;
    rw_local_estdelta += estimate;
    const double time = ostrel::cpuTime() - start;
    rw_local_time += time;
    std::cout << "local_rw time=" << time << " delta=" << delta
              << " globaldelta=" << static_cast<std::int64_t>(_manager->nodeCount()) - globalBefore << std::endl;
    return EdgeRef(_manager->extRefTable(), result);
}

std::ostream& RewritingManager::printStatistics(std::ostream& os) {
    os << "rw_applications " << rw_applications << "\n";
    os << "rw_nodeschecked " << rw_nodeschecked << "\n";
    os << "rw_cutscomputed " << rw_cutscomputed << "\n";
    os << "rw_implschecked " << rw_implschecked << "\n";
    os << "rw_rewritten    " << rw_rewritten << "\n";
    os << "rw_estdelta     " << rw_estdelta << "\n";
    os << "rw_delta        " << rw_delta << "\n";
    os << "rw_time         " << rw_time << "\n";
    os << "rw_local_applications " << rw_local_applications << "\n";
    os << "rw_local_rewritten    " << rw_local_rewritten << "\n";
    os << "rw_local_estdelta     " << rw_local_estdelta << "\n";
    os << "rw_local_delta        " << rw_local_delta << "\n";
    os << "rw_local_time         " << rw_local_time << "\n";
    os.flush();
    return os;
}

} // namespace pravix
