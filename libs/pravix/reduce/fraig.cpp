// The FRAIG run: numbering, candidate classes from the simulation table, the
// SAT checks with counterexample refinement, and the statistics.
#include "reduce/fraig_manager.hpp"

#include "core/manager.hpp"
#include "cputime.hpp"
#include "satcore.hpp"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <ostream>

namespace pravix {

namespace {

// One generator for the whole process, so that the patterns of a run are
// reproducible from the process's start.
ostrel::Random& fraigRandom() {
    // Seeded with 1 on first use; draw passes its _seed to rand_r, so every draw advances this one
    // shared state.
    static ostrel::Random random(1);
    return random;
}

// One rand_r result widened to 64 bits; the callers combine several draws to cover a whole word.
std::uint64_t draw() { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(rand_r(&fraigRandom()._seed))); }

} // namespace

FRAIGManager::FRAIGManager(Manager* manager) : _manager(manager) {}

FRAIGManager::~FRAIGManager() {
    // clearStructures must have dropped the solver before destruction; only the pooled class
    // objects are deleted here.
    assert(_solver == nullptr);
    for (EquivalenceClass* e : _freeClasses)
        delete e;
}

FRAIGManager::EquivalenceClass* FRAIGManager::allocateEquivalenceClassObject(Literal repr) {
    EquivalenceClass* e;
    if (_freeClasses.empty()) {
        e = new EquivalenceClass;
    } else {
        e = _freeClasses.back();
        _freeClasses.pop_back();
    }
    e->_repr = repr;
    e->_depth = 0;
    e->_listed = false;
    // Bumping _version makes every queue entry left from the object's earlier use stale, so
    // getEquivalenceClassToSplit passes over them.
    ++e->_version;
    return e;
}

void FRAIGManager::releaseEquivalenceClassObject(EquivalenceClass* e) {
    assert(e->_nodes.empty());
    e->_listed = false;
    // The bump here makes the released object's queued entries stale before it goes back to the
    // pool.
    ++e->_version;
    _freeClasses.push_back(e);
}

void FRAIGManager::listClass(EquivalenceClass* e) {
    e->_listed = true;
    // _order is new for each listing and _classList stores it with the class, so an entry whose
    // object was dropped and reused is recognised by a mismatched order.
    e->_order = _nextOrder++;
    ++_listedClasses;
    _classList.emplace_back(e, e->_order);
    _queue.push({e->_depth, e->_order, e->_version, e});
}

void FRAIGManager::dropClass(EquivalenceClass* e) {
    // The split pass removes it from _classList.
    assert(e->_listed);
    --_listedClasses;
    e->_nodes.clear();
    releaseEquivalenceClassObject(e);
}

// The class depth is that of the member makeFRAIG would check: the first member when the
// representative is new, else the first new member; without one it is the representative's depth,
// 0 for the constant class.
void FRAIGManager::setDepth(EquivalenceClass* e) {
    const std::uint32_t repr = static_cast<std::uint32_t>(e->_repr >> 1);
    int depth = repr == 0 ? 0 : _depths[repr];
    if (repr != 0 && _isNew[repr]) {
        depth = _depths[e->_nodes.front() >> 1];
    } else {
        for (const Literal l : e->_nodes)
            if (_isNew[l >> 1]) {
                depth = _depths[l >> 1];
                break;
            }
    }
    // A changed depth gets a new version and queue entry; an unlisted class only records its
    // depth, for listClass to queue.
    if (depth != e->_depth || !e->_listed) {
        e->_depth = depth;
        ++e->_version;
        if (e->_listed)
            _queue.push({e->_depth, e->_order, e->_version, e});
    }
}

void FRAIGManager::sortByDepth(std::vector<Literal>& literals) const {
    // Stable, so members of equal depth keep the order the simulation table gave them.
    std::stable_sort(literals.begin(), literals.end(),
                     [this](Literal a, Literal b) { return _depths[a >> 1] < _depths[b >> 1]; });
}

FRAIGManager::EquivalenceClass* FRAIGManager::getEquivalenceClassToSplit() {
    assert(_listedClasses != 0);
    // The entry of the class returned stays queued: it is still valid while
    // the class keeps its depth.
    for (;;) {
        const QueueEntry& top = _queue.top();
        // An entry counts only when its class is listed, in the same listing, with the version
        // that was current when it was pushed; other entries are popped here.
        if (top.cls->_listed && top.cls->_version == top.version && top.cls->_order == top.order)
            return top.cls;
        _queue.pop();
    }
}

void FRAIGManager::initStructures() {
    const double start = ostrel::cpuTime();
    assert(_solver == nullptr);
    _solver.reset(new satcore::IncrementalSolver);
    // Ids are 0 for the constant, 1.._numVars for the variables, then the listed nodes in list
    // order; the closing assert checks that this comes to nodeCount() + 1.
    _size = _manager->nodeCount() + 1;
    _numVars = _manager->variableCount();
    // Arrays grow by doubling from 1024 and never shrink, so later runs reuse them; for example
    // _size 3000 gives 4096. Only _satVars and _replacements need a reset of the used prefix, the
    // rest is written below.
    if (_capacity < _size) {
        if (_capacity == 0)
            _capacity = 1024;
        while (_capacity < _size)
            _capacity *= 2;
        _nodeData.assign(_capacity, NodeData{});
        _isNew.assign(_capacity, 0);
        _isUnique.assign(_capacity, 0);
        _simWords.assign(_capacity, 0);
        _satVars.assign(_capacity, -1);
        _depths.assign(_capacity, 0);
        _replacements.assign(_capacity, -1);
        _idNodes.assign(_capacity, nullptr);
    }
    std::fill(_satVars.begin(), _satVars.begin() + static_cast<std::ptrdiff_t>(_size), -1);
    std::fill(_replacements.begin(), _replacements.begin() + static_cast<std::ptrdiff_t>(_size), -1);
    _nodeIds.clear();
    _nodeIds.reserve(_size);
    // Id 0 is the constant: an input-like entry with an all-zero word, depth 0 and no node.
    _nodeIds.emplace(nullptr, 0);
    _isNew[0] = 0;
    _isUnique[0] = 1;
    _simWords[0] = 0;
    _nodeData[0] = {Input, 0, 0};
    _depths[0] = 0;
    _idNodes[0] = nullptr;
    std::uint32_t nextid = 1;
    for (std::size_t v = 0; v < _numVars; ++v) {
        Node* n = _manager->variableNode(v);
        _nodeIds.emplace(n, nextid);
        _isNew[nextid] = 0;
        _isUnique[nextid] = 1;
        _nodeData[nextid] = {Input, 0, 0};
        _depths[nextid] = 1;
        _idNodes[nextid] = n;
        ++nextid;
    }
    for (Node* n = _manager->firstNode(); n != nullptr; n = n->nextNode()) {
        // The at() calls below require both inputs of a node to have ids already, so the node list
        // must put inputs before their users.
        if (n->index() < 1)
            continue;
        const std::uint32_t id = nextid++;
        _nodeIds.emplace(n, id);
        // A reduced node is old: it starts unique and is never the new side of a check.
        _isNew[id] = n->isReduced() ? 0 : 1;
        _isUnique[id] = n->isReduced() ? 1 : 0;
        const std::uint32_t a = _nodeIds.at(n->parent1().node()), b = _nodeIds.at(n->parent2().node());
        std::uint8_t flags = 0;
        if (n->isNAND())
            flags |= NandMark;
        if (n->parent1().isInverted())
            flags |= Neg1;
        if (n->parent2().isInverted())
            flags |= Neg2;
        _nodeData[id] = {flags, a, b};
        // Depth is the longest path to an input, with variables at 1 and the constant at 0.
        _depths[id] = 1 + std::max(_depths[a], _depths[b]);
        _idNodes[id] = n;
    }
    assert(nextid == _size);
    _runInitTime += ostrel::cpuTime() - start;
}

void FRAIGManager::initClasses() {
    const double start = ostrel::cpuTime();
    SimulationTable& table = _manager->_simTable;
    // placed marks ids already put in a class so each simulation class is built only once.
    std::vector<std::uint8_t> placed(_size, 0);
    auto collect = [&](Node* head, bool complement, std::vector<Literal>& out) {
        if (head == nullptr)
            return;
        // Walks the circular _nEqualSim ring from head back to head, adding each node as a literal
        // with the given complement bit.
        Node* m = head;
        do {
            const std::uint32_t id = _nodeIds.at(m);
            out.push_back(2 * Literal(id) + (complement ? 1 : 0));
            placed[id] = 1;
            m = m->_sim->_nEqualSim;
        } while (m != head);
    };

    static const SimVector zerosim;
    assert(zerosim.isZero());
    EquivalenceClass* zero = allocateEquivalenceClassObject(0);
    // The constant class takes nodes simulating to all zeros plainly and those simulating to all
    // ones complemented; its representative is literal 0.
    Node* zeroClass = table.lookup(zerosim);
    collect(zeroClass, false, zero->_nodes);
    collect(table.lookupInverted(zerosim, zeroClass), true, zero->_nodes);
    if (zero->_nodes.empty()) {
        releaseEquivalenceClassObject(zero);
    } else {
        sortByDepth(zero->_nodes);
        setDepth(zero);
        listClass(zero);
    }

    for (Node* n = _manager->firstNode(); n != nullptr; n = n->nextNode()) {
        const std::uint32_t nid = _nodeIds.at(n);
        if (placed[nid])
            continue;
        EquivalenceClass* e = allocateEquivalenceClassObject(0);
        Node* cls = table.getClass(n);
        collect(cls, false, e->_nodes);
        collect(table.getInvertedClass(n), true, e->_nodes);
        // A node without a simulation partner cannot be merged and counts as unique.
        if (e->_nodes.size() < 2) {
            _isUnique[nid] = 1;
            e->_nodes.clear();
            releaseEquivalenceClassObject(e);
            continue;
        }
        sortByDepth(e->_nodes);
        // The shallowest member becomes the representative, so every remaining member is at least
        // as deep, as asserted below.
        e->_repr = e->_nodes.front();
        e->_nodes.erase(e->_nodes.begin());
        _isUnique[e->_repr >> 1] = 1;
        assert(_depths[e->_nodes.front() >> 1] >= _depths[e->_repr >> 1]);
        setDepth(e);
        listClass(e);
    }
    _runInitTime += ostrel::cpuTime() - start;
}

void FRAIGManager::addNodeClauses(std::uint32_t root) {
    // A node gets at most one variable per solver; resetSolver clears _satVars so it can be
    // encoded again.
    if (_satVars[root] != -1)
        return;
    const double start = ostrel::cpuTime();
    satcore::IncrementalSolver& s = *_solver;
    assert(_stack.empty());
    _stack.push_back(root);
    // A node stays on the stack until the nodes it depends on have variables, then gets its own
    // and is popped.
    while (!_stack.empty()) {
        const std::uint32_t id = _stack.back();
        if (_satVars[id] != -1) {
            _stack.pop_back();
            continue;
        }
        const NodeData& d = _nodeData[id];
        const std::int64_t rep = _replacements[id];
        // _replacements holds -1 for unmerged, 0 or 1 for a proven constant, and 2 * id + polarity
        // for a node merged into that id.
        if (rep >= 2) {
            // Merged: tied to the node that replaces it.
            const auto t = static_cast<std::uint32_t>(rep >> 1);
            if (_satVars[t] == -1) {
                _stack.push_back(t);
                continue;
            }
            const int v = s.newVar();
            _satVars[id] = v;
            // The two clauses make v equal to the replacing literal; rep 7 ties v to the negation
            // of id 3's variable.
            const int tl = 2 * _satVars[t] + static_cast<int>(rep & 1);
            s.addClause(satcore::mkLit(v, true), tl);
            s.addClause(satcore::mkLit(v), satcore::litNeg(tl));
        } else if (rep >= 0) {
            const int v = s.newVar();
            _satVars[id] = v;
            // The unit clause fixes the variable to the proven constant, the value rel recorded by
            // the constant check below.
            s.addClause(satcore::mkLit(v, rep == 0));
        } else if (d.flags & Input) {
            _satVars[id] = s.newVar();
        } else {
            if (_satVars[d.in1] == -1) {
                _stack.push_back(d.in1);
                continue;
            }
            if (_satVars[d.in2] == -1) {
                _stack.push_back(d.in2);
                continue;
            }
            const int v = s.newVar();
            _satVars[id] = v;
            // Literals are 2 * variable + sign: the output carries NandMark as its sign, each
            // input its edge's inversion.
            const int o = satcore::mkLit(v, (d.flags & NandMark) != 0);
            const int a = 2 * _satVars[d.in1] + ((d.flags & Neg1) ? 1 : 0);
            const int b = 2 * _satVars[d.in2] + ((d.flags & Neg2) ? 1 : 0);
            s.addAnd(o, a, b);
        }
        _stack.pop_back();
    }
    _runCnfTime += ostrel::cpuTime() - start;
}

void FRAIGManager::propagateCounterExample() {
    const double start = ostrel::cpuTime();
    VariableAssignment assignment(_numVars);
    // Ids 1.._numVars are the variables, which are variables 0.._numVars - 1 of the assignment.
    for (std::size_t v = 1; v <= _numVars; ++v) {
        const int sv = _satVars[v];
        // Variables outside every encoded cone have no solver variable and get random bits instead
        // of a model value.
        const satcore::Value value = sv == -1 ? satcore::Value::Undef : _solver->modelValue(sv);
        if (value == satcore::Value::True) {
            // A model value fills all 64 patterns before one bit per variable is flipped below.
            _simWords[v] = ~std::uint64_t(0);
            assignment.set(v - 1, VariableAssignment::True);
        } else if (value == satcore::Value::False) {
            _simWords[v] = 0;
            assignment.set(v - 1, VariableAssignment::False);
        } else {
            const std::uint64_t r1 = draw(), r2 = draw(), r3 = draw();
            // The shifts by 31 and 33 spread the three draws across all 64 bits.
            _simWords[v] = r1 ^ (r2 << 31) ^ (r3 << 33);
        }
    }
    // Patterns 31..63 keep the counterexample; one of 0..30 per variable is
    // flipped, so those are neighbours of it.
    for (std::size_t v = 1; v <= _numVars; ++v) {
        const std::uint32_t r4 = static_cast<std::uint32_t>(draw()), r5 = static_cast<std::uint32_t>(draw());
        // For example r4 = 5 and r5 = 20 give (5 ^ 40) % 31 = 45 % 31 = 14.
        const std::uint32_t k = (r4 ^ (2u * r5)) % 31u;
        _simWords[v] ^= std::uint64_t(1) << k;
    }
    // Only the model's values go to the manager; random bits stay in this run's words.
    _manager->addCounterExample(assignment);
    _simWords[0] = 0;
    // Ids above the variables follow input-first order, so one forward pass recomputes every word.
    for (std::size_t id = _numVars + 1; id < _size; ++id) {
        const NodeData& d = _nodeData[id];
        std::uint64_t w = (_simWords[d.in1] ^ ((d.flags & Neg1) ? ~std::uint64_t(0) : 0)) &
                          (_simWords[d.in2] ^ ((d.flags & Neg2) ? ~std::uint64_t(0) : 0));
        if (d.flags & NandMark)
            w = ~w;
        _simWords[id] = w;
    }
    _runPropTime += ostrel::cpuTime() - start;
}

void FRAIGManager::split() {
    const double start = ostrel::cpuTime();
    // Classes appended during the pass are visited too.
    std::size_t kept = 0;
    // The bound is read each round, so classes that listClass appends during the pass are walked
    // too; dropped or relisted entries are skipped and compacted away through kept.
    for (std::size_t c = 0; c < _classList.size(); ++c) {
        EquivalenceClass* e = _classList[c].first;
        if (!e->_listed || e->_order != _classList[c].second)
            continue;
        _classList[kept++] = _classList[c];
        const std::uint64_t rw = word(e->_repr);
        // A lone member either still matches, when only its depth may change, or differs, when the
        // class ends and the member is unique.
        if (e->_nodes.size() == 1) {
            const Literal m = e->_nodes.front();
            if (word(m) != rw) {
                _isUnique[m >> 1] = 1;
                dropClass(e);
                --kept;
            } else if (_depths[m >> 1] != e->_depth) {
                e->_depth = _depths[m >> 1];
                ++e->_version;
                _queue.push({e->_depth, e->_order, e->_version, e});
            }
            continue;
        }
        _splitMap.clear();
        // _splitMap maps a simulation word to its class; the old class keeps the representative's
        // word.
        _splitMap.emplace(rw, e);
        std::vector<EquivalenceClass*>& made = _madeClasses;
        made.clear();
        std::size_t stay = 0;
        for (const Literal m : e->_nodes) {
            const std::uint64_t w = word(m);
            if (w == rw) {
                e->_nodes[stay++] = m;
                continue;
            }
            const auto it = _splitMap.find(w);
            if (it != _splitMap.end()) {
                EquivalenceClass* target = it->second;
                // The first member with a new word becomes that class's representative and is
                // marked unique; the class is listed only when a second member arrives. With words
                // W, X, X, Y against a representative of word W, one X leads a new class holding
                // the other, and Y's class is released unlisted.
                if (target->_nodes.empty())
                    listClass(target);
                target->_nodes.push_back(m);
            } else {
                EquivalenceClass* n = allocateEquivalenceClassObject(m);
                assert((n->_repr >> 1) != 0);
                _splitMap.emplace(w, n);
                _isUnique[m >> 1] = 1;
                made.push_back(n);
            }
        }
        e->_nodes.resize(stay);
        if (e->_nodes.empty()) {
            dropClass(e);
            --kept;
        } else {
            setDepth(e);
        }
        for (EquivalenceClass* n : made) {
            if (n->_nodes.empty())
                releaseEquivalenceClassObject(n);
            else
                setDepth(n);
        }
    }
    _classList.resize(kept);
    _runSplitTime += ostrel::cpuTime() - start;
}

void FRAIGManager::resetSolver() {
    // A fresh solver after each proof drops all clauses; addNodeClauses encodes again on demand,
    // so later cones use the new replacements.
    std::fill(_satVars.begin(), _satVars.begin() + static_cast<std::ptrdiff_t>(_size), -1);
    _solver.reset(new satcore::IncrementalSolver);
}

void FRAIGManager::clearStructures() {
    assert(_solver != nullptr);
    _solver.reset();
    for (const auto& [e, order] : _classList)
        if (e->_listed && e->_order == order) {
            e->_nodes.clear();
            releaseEquivalenceClassObject(e);
        }
    _classList.clear();
    _listedClasses = 0;
    _queue = decltype(_queue)();
}

void FRAIGManager::makeFRAIG(double seconds) {
    assert(_manager->simCreation() == true);
    _manager->_fraigTimedOut = false;
    _runInitTime = _runCnfTime = _runSatTime = _runPropTime = _runSplitTime = _runRebuildTime = 0;
    _runEquivChecks = _runEquivProven = _runConstChecks = _runConstProven = 0;
    const double start = ostrel::cpuTime();
    // With no unreduced node there is nothing to check, and the run adds nothing to the totals or
    // fr_applications.
    if (_manager->unreducedCount() == 0)
        return;
    // Garbage collection can remove the unreduced nodes, hence the second test.
    _manager->garbageCollect();
    if (_manager->unreducedCount() == 0)
        return;

    initStructures();
    initClasses();
    bool timeoutReached = false;
    while (_listedClasses != 0) {
        // Time is checked only between SAT checks; seconds of zero or less means no limit.
        if (seconds > 0 && ostrel::cpuTime() > start + seconds) {
            timeoutReached = true;
            _manager->_fraigTimedOut = true;
            break;
        }
        EquivalenceClass* K = getEquivalenceClassToSplit();
        const std::uint32_t r = static_cast<std::uint32_t>(K->_repr >> 1);
        std::size_t pick = K->_nodes.size();
        // The checked member is the first new one, or the first and shallowest member when the
        // representative itself is new.
        if (r != 0 && _isNew[r]) {
            pick = 0;
        } else {
            for (std::size_t i = 0; i < K->_nodes.size(); ++i)
                if (_isNew[K->_nodes[i] >> 1]) {
                    pick = i;
                    break;
                }
        }
        if (pick == K->_nodes.size() || K->_nodes.empty()) {
            // Nothing new to compare: every member stays as it is.
            _isUnique[r] = 1;
            for (const Literal l : K->_nodes)
                _isUnique[l >> 1] = 1;
            dropClass(K);
            continue;
        }
        const Literal candidate = K->_nodes[pick];
        const std::uint32_t m = static_cast<std::uint32_t>(candidate >> 1);
        // rel is 1 when candidate and representative differ in polarity, for example literal 9
        // against representative literal 4 gives (9 ^ 4) & 1 = 1.
        const int rel = static_cast<int>((candidate ^ K->_repr) & 1);
        addNodeClauses(m);
        bool proven = false;
        const double satStart = ostrel::cpuTime();
        if (r == 0) {
            ++_runConstChecks;
            // Assumes the candidate literal true; unsatisfiable shows it is always rel, which
            // becomes its replacement.
            const satcore::Value v = _solver->solve({2 * _satVars[m] + rel});
            _runSatTime += ostrel::cpuTime() - satStart;
            if (v == satcore::Value::False) {
                ++_runConstProven;
                _replacements[m] = rel;
                proven = true;
            }
        } else {
            addNodeClauses(r);
            ++_runEquivChecks;
            const int ml = 2 * _satVars[m], rl = 2 * _satVars[r];
            // First the member false with the representative true; if unsatisfiable, that
            // implication is kept as a clause and the reverse is tried. Unsatisfiable on both
            // proves equivalence.
            satcore::Value v = _solver->solve({ml + (rel ^ 1), rl});
            if (v == satcore::Value::False) {
                _solver->addClause(ml + rel, rl + 1);
                v = _solver->solve({ml + rel, rl + 1});
            }
            _runSatTime += ostrel::cpuTime() - satStart;
            if (v == satcore::Value::False) {
                ++_runEquivProven;
                // Stores 2 * r + rel, so r 2 with rel 1 gives 5.
                _replacements[m] = static_cast<std::int64_t>(2 * std::uint64_t(r) + static_cast<unsigned>(rel));
                // An old member equal to a new representative makes the representative count as
                // old.
                if (!_isNew[m] && _isNew[r])
                    _isNew[r] = 0;
                proven = true;
            }
        }
        if (!proven) {
            // Only a satisfiable answer gives a counterexample; an undecided
            // one (no budget is set, so it does not happen) proves nothing.
            propagateCounterExample();
            // The counterexample changes the simulation words, so split regroups every listed
            // class, K included.
            split();
            continue;
        }
        // The proven member leaves its class; the representative stays for the remaining members.
        K->_nodes.erase(K->_nodes.begin() + static_cast<std::ptrdiff_t>(pick));
        if (K->_nodes.empty())
            dropClass(K);
        else
            setDepth(K);
        resetSolver();
    }
    // rebuildGraph is told whether the loop stopped on the time limit.
    rebuildGraph(timeoutReached);
    clearStructures();

    // The per-run counters are added to the totals that printStatistics reports.
    fr_init_time += _runInitTime;
    fr_cnf_time += _runCnfTime;
    fr_sat_time += _runSatTime;
    fr_prop_time += _runPropTime;
    fr_split_time += _runSplitTime;
    fr_rebuild_time += _runRebuildTime;
    fr_satequiv_checks += _runEquivChecks;
    fr_satequiv_proven += _runEquivProven;
    fr_satconst_checks += _runConstChecks;
    fr_satconst_proven += _runConstProven;
    ++fr_applications;
    fr_time += ostrel::cpuTime() - start;
}

void FRAIGManager::printStatistics(std::ostream& os) {
    // Every value printed is a total over all runs since construction.
    os << "fr_applications " << fr_applications << "\n";
    os << "fr_satequiv     " << fr_satequiv_checks << " " << fr_satequiv_proven << "\n";
    os << "fr_satconst     " << fr_satconst_checks << " " << fr_satconst_proven << "\n";
    os << "fr_time         " << fr_time << "\n";
    os << "fr_init_time    " << fr_init_time << "\n";
    os << "fr_cnf_time     " << fr_cnf_time << "\n";
    os << "fr_sat_time     " << fr_sat_time << "\n";
    os << "fr_prop_time    " << fr_prop_time << "\n";
    os << "fr_split_time   " << fr_split_time << "\n";
    os << "fr_rebuild_time " << fr_rebuild_time << "\n";
    os.flush();
}

} // namespace pravix
