// The AND operation: structural hashing first, then garbage collection when
// dead nodes pile up, two-level simplification, creation, and the hooks of BDD
// sweeping and automatic FRAIGing.
#include "core/manager.hpp"

#include "satcore.hpp"

#include <algorithm>
#include <iostream>

namespace pravix {

namespace {

// Positive: the edge denotes the AND of its node's parents.
inline bool isPositive(const Edge& e) { return e.isInverted() == e.node()->isNAND(); }

// The parents of e's node as functions of e's own polarity: an AND node
// denotes p1 & p2 (with the NAND flag folded into the polarity).
struct Parents {
    Edge p, q;
};
// Returns the parent edges as stored, parent1 as p and parent2 as q; e's polarity is not folded
// in, so callers pair the result with isPositive.
inline Parents parentsOf(const Edge& e) { return {e.node()->parent1(), e.node()->parent2()}; }

} // namespace

// Printed only above verbosity 1; an inverted edge shows as its node index with a leading
// exclamation mark.
void Manager::traceAnd(const Edge& n1, const Edge& n2) const {
    if (_verbosity > 1)
        std::cout << "and: " << (n1.isInverted() ? "!" : "") << n1.node()->_index << "   "
                  << (n2.isInverted() ? "!" : "") << n2.node()->_index << std::endl;
}

// Orders the operands into a and b even on a miss, so that the caller can build the node from
// them; with lookup false the table is never consulted. A hit may be a node counted dead, and it
// is reclaimed before being returned.
bool Manager::lookupPair(const InternalEdgeRef& n1, const InternalEdgeRef& n2, const InternalEdgeRef*& a,
                         const InternalEdgeRef*& b, Edge& hit, bool lookup) {
    // Parent 1 of a node is always the edge with the lower index, so that
    // variables come first.
    const bool swap = n1.node()->_index > n2.node()->_index;
    a = swap ? &n2 : &n1;
    b = swap ? &n1 : &n2;
    if (!lookup || !_uniqueTable.lookup(*a, *b, hit))
        return false;
    reclaimIfDead(hit.node());
    return true;
}

// Collects when dead nodes exceed gc_ratio of live plus dead: with gc_ratio 0.5 and 100 live
// nodes, 101 dead trigger it (101 > 100.5) while 100 do not.
void Manager::collectIfManyDead() {
    if (double(_dead) > _settings.gc_ratio * (double(_nodeCount) + double(_dead)))
        garbageCollect();
}

InternalEdgeRef Manager::And(const InternalEdgeRef& n1, const InternalEdgeRef& n2) {
    traceAnd(n1, n2);
    assert(!(n1.isConstant() || n2.isConstant()));
    Statistics& s = Statistics::instance();
    // Same node: x AND x = x, and x AND NOT x = false, the default-constructed edge being the
    // false constant.
    if (n1.node() == n2.node()) {
        ++s.trivialOperands1;
        return n1.isInverted() == n2.isInverted() ? n1 : InternalEdgeRef();
    }
    const InternalEdgeRef *a, *b;
    Edge hit;
    if (lookupPair(n1, n2, a, b, hit)) {
        if (_verbosity > 2)
            std::cout << "unique hit" << std::endl;
        return InternalEdgeRef(hit);
    }
    // The pair was not in the table, so no lookup is repeated after this.
    collectIfManyDead();
    // While a sweep target is set, trivial simplification is skipped, so a node is always built
    // for comparison with the target.
    if (!_sweepTargetSet) {
        InternalEdgeRef r;
        if (AndTrivialCase(n1, n2, r))
            return r;
    }
    Node* n = newNode(*a, *b);
    if (_simCreation)
        assert(n->_sim != 0);
    // The index is set before registration; registerNode asserts that it equals the index it
    // consumes.
    n->_index = _nextIndex;
    // In sweep mode the new node only competes with the target: the target is replaced when
    // compareQuality ranks the node better, the node is freed either way, and the target edge is
    // returned with its recorded polarity.
    if (_sweepTargetSet) {
        ++s.resultKnown;
        Node* t = _sweepTarget;
        const bool inv = _sweepTargetInverted;
        if (compareQuality(n, t) < 0) {
            if (inv)
                resetSolver(true);
            if (_verbosity > 2)
                std::cout << "replacement by BDD sweeping" << std::endl;
            replace(t, n, inv);
        }
        freeNode(n);
        return InternalEdgeRef(t, inv);
    }
    // findEquivalent either returns an existing equivalent or complementary edge after disposing
    // of n, or leaves n to be registered.
    if (_automaticFRAIGing) {
        InternalEdgeRef r;
        if (findEquivalent(n, r))
            return r;
    }
    return registerNode(n);
}

// Makes a built node live: each parent gains a reference, the index counter advances, and the node
// goes into the simulation table or the list of nodes made without a vector, then into the node
// list and unique table. The returned edge is non-inverted.
InternalEdgeRef Manager::registerNode(Node* n) {
    if (_verbosity > 2)
        std::cout << "new: " << n->_index << std::endl;
    n->clearFlags(Node::Unchanged);
    if (!n->isReduced())
        ++_unreduced;
    ++Statistics::instance().newNode;
    ref(n->_parent1.node());
    ref(n->_parent2.node());
    const int nexti = nextIndex();
    assert(n->_index == nexti);
    (void)nexti;
    if (_simCreation)
        _simTable.insert(n);
    else
        _madeWithoutVector.push_back(n);
    addToNodesList(n);
    _uniqueTable.insert(n);
    return InternalEdgeRef(n, false);
}

// Returns true with result set when the AND of two distinct non-constant operands follows from
// their structure alone.
bool Manager::AndTrivialCase(const InternalEdgeRef& n1, const InternalEdgeRef& n2, InternalEdgeRef& result) {
    assert(!(n1.isConstant() || n2.isConstant()));
    assert(n1.node() != n2.node());
    Statistics& s = Statistics::instance();

    // Group 15: one operand's node is a parent node of the other's.
    for (int round = 0; round < 2; ++round) {
        const InternalEdgeRef& a = round == 0 ? n1 : n2;
        const InternalEdgeRef& b = round == 0 ? n2 : n1;
        Node* bn = b.node();
        // A variable has no parents to match against.
        if (bn->isVar())
            continue;
        Edge p, q;
        if (bn->parent1().node() == a.node()) {
            p = bn->parent1();
            q = bn->parent2();
        } else if (bn->parent2().node() == a.node()) {
            p = bn->parent2();
            q = bn->parent1();
        } else {
            continue;
        }
        ++s.trivialOperands15;
        // p is b's parent edge onto a's node, and two unequal edges on one node are complements.
        // Positive b = p AND q: p == a gives a AND a AND q = b, otherwise a AND NOT a = false.
        // Negative b = NOT p OR NOT q: p == a gives a AND NOT q, otherwise a AND (a OR NOT q) = a.
        const bool pEqualsA = p == a;
        if (isPositive(b)) {
            result = pEqualsA ? b : InternalEdgeRef();
        } else if (pEqualsA) {
            result = a & InternalEdgeRef(!q);
        } else {
            result = a;
        }
        return true;
    }

    Node* m1 = n1.node();
    Node* m2 = n2.node();
    // The pairing rules below need both operands to be gate nodes.
    if (m1->isVar() || m2->isVar())
        return false;
    const bool pos1 = isPositive(n1), pos2 = isPositive(n2);
    const Parents P1 = parentsOf(n1), P2 = parentsOf(n2);

    // Group 2a: both nodes rest on the same two parent nodes.
    Edge x1, x2, y1, y2;
    bool paired = false;
    // Parents may sit in either order, so x pairs the edges on one shared node and y the edges on
    // the other.
    if (P1.p.node() == P2.p.node() && P1.q.node() == P2.q.node()) {
        x1 = P1.p, x2 = P2.p, y1 = P1.q, y2 = P2.q;
        paired = true;
    } else if (P1.p.node() == P2.q.node() && P1.q.node() == P2.p.node()) {
        x1 = P1.p, x2 = P2.q, y1 = P1.q, y2 = P2.p;
        paired = true;
    }
    if (paired) {
        const bool identical = x1 == x2 && y1 == y2;
        const bool xCompl = structurallyAntivalent(x1, x2), yCompl = structurallyAntivalent(y1, y2);
        const bool anyCompl = xCompl || yCompl;
        bool applied = true;
        // Both AND: identical gives n1, and a complementary pair on either side puts x AND NOT x
        // in the conjunction, so false.
        if (pos1 && pos2) {
            if (identical)
                result = n1;
            else if (anyCompl)
                result = InternalEdgeRef();
            else
                applied = false;
        } else if (pos1 && !pos2) {
            // Identical gives n1 AND NOT n1 = false; with complementary parents n1 implies n2, so
            // the result is n1, and the next case mirrors this.
            if (identical)
                result = InternalEdgeRef();
            else if (anyCompl)
                result = n1;
            else
                applied = false;
        } else if (!pos1 && pos2) {
            if (identical)
                result = InternalEdgeRef();
            else if (anyCompl)
                result = n2;
            else
                applied = false;
        } else {
            // Both negated: (NOT x OR NOT y) AND (x OR NOT y) = NOT y when the x pair is
            // complementary and the y pair equal, and symmetrically for x.
            if (identical)
                result = n1;
            else if (xCompl && y1 == y2)
                result = InternalEdgeRef(!y1);
            else if (x1 == x2 && yCompl)
                result = InternalEdgeRef(!x1);
            else
                applied = false;
        }
        if (applied)
            ++s.trivialOperands2a;
        return applied;
    }

    // Group 2b: exactly one parent node in common.
    const Edge e1[2] = {P1.p, P1.q};
    const Edge e2[2] = {P2.p, P2.q};
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            if (e1[i].node() != e2[j].node())
                continue;
            // s1 and s2 are the edges onto the shared node, o1 and o2 the other parents; only
            // equal or complementary shared edges give a rule, and the first shared node found
            // decides.
            const Edge s1 = e1[i], s2 = e2[j], o1 = e1[1 - i], o2 = e2[1 - j];
            const bool compl12 = structurallyAntivalent(s1, s2);
            const bool equal12 = s1 == s2;
            if (!compl12 && !equal12)
                return false;
            // Both AND: s AND o1 AND s AND o2 = n1 AND o2, or false when the shared edges are
            // complementary.
            if (pos1 && pos2) {
                result = compl12 ? InternalEdgeRef() : n1 & InternalEdgeRef(o2);
            } else if (pos1 && !pos2) {
                // n2 = NOT s2 OR NOT o2: with s1 = NOT s2, n1 implies n2, giving n1; with s1 = s2
                // the result is n1 AND NOT o2, and the next case mirrors this.
                result = compl12 ? n1 : n1 & InternalEdgeRef(!o2);
            } else if (!pos1 && pos2) {
                result = compl12 ? n2 : n2 & InternalEdgeRef(!o1);
            } else {
                // Two negated nodes give no single-operand result.
                return false;
            }
            ++s.trivialOperands2b;
            return true;
        }
    }
    return false;
}

// Hashing and creation only, with no collection, trivial cases, sweeping or FRAIGing; word 0 is
// the false constant and word 1 the true constant, which is neutral.
InternalEdgeRef Manager::strashAnd(const InternalEdgeRef& n1, const InternalEdgeRef& n2) {
    if (n1.word() == 0 || n2.word() == 0)
        return InternalEdgeRef();
    if (n1.word() == 1)
        return n2;
    if (n2.word() == 1)
        return n1;
    traceAnd(n1, n2);
    if (n1.node() == n2.node()) {
        ++Statistics::instance().trivialOperands1;
        return n1.isInverted() == n2.isInverted() ? n1 : InternalEdgeRef();
    }
    const InternalEdgeRef *a, *b;
    Edge hit;
    if (lookupPair(n1, n2, a, b, hit))
        return InternalEdgeRef(hit);
    Node* n = newNode(*a, *b);
    n->_index = _nextIndex;
    return registerNode(n);
}

// And with each stage switchable, complementing the result when nand is set; a newly built node
// carries the complement itself, so those returns skip finish.
InternalEdgeRef Manager::DebugAnd(const InternalEdgeRef& n1, const InternalEdgeRef& n2, bool nand, bool useTrivial,
                                  bool useStrash, bool useFRAIG) {
    auto finish = [nand](InternalEdgeRef r) { return r.notIf(nand); };
    if (n1.word() == 0 || n2.word() == 0)
        return finish(InternalEdgeRef());
    if (n1.word() == 1)
        return finish(n2);
    if (n2.word() == 1)
        return finish(n1);
    if (n1.node() == n2.node())
        return finish(n1.isInverted() == n2.isInverted() ? n1 : InternalEdgeRef());
    const InternalEdgeRef *a, *b;
    Edge hit;
    if (lookupPair(n1, n2, a, b, hit, useStrash))
        return finish(InternalEdgeRef(hit));
    collectIfManyDead();
    if (useTrivial) {
        InternalEdgeRef r;
        if (AndTrivialCase(n1, n2, r))
            return finish(r);
    }
    Node* n = newNode(*a, *b);
    if (nand) {
        // The node itself denotes the complement; its vector and temporary
        // word were computed without the flag.
        n->setFlags(Node::Nand);
        if (n->_sim != nullptr)
            n->_sim->assignAnd(*a->node()->_sim, a->isInverted(), *b->node()->_sim, b->isInverted(), true);
        n->_tempSim = ~n->_tempSim;
    }
    n->_index = _nextIndex;
    // FRAIGing here requires simulation vectors to be created.
    if (useFRAIG) {
        assert(simCreation() == true);
        InternalEdgeRef r;
        if (findEquivalent(n, r))
            return r;
    }
    return registerNode(n);
}

// ---- Equivalence step of automatic FRAIGing --------------------------------------

bool Manager::collectCandidates(Node* cls, std::uint64_t key) {
    // Gathers members of cls whose temporary word equals key, leaving out _excludedCandidate and
    // returning true when it was seen. Sorting in descending pointer order lets the back be tried
    // first and lets refineCandidates intersect sorted ranges.
    _candidates.clear();
    bool skipped = false;
    if (cls == nullptr)
        return skipped;
    Node* m = cls;
    do {
        if (m->_tempSim == key) {
            if (m == _excludedCandidate)
                skipped = true;
            else
                _candidates.push_back(m);
        }
        m = m->_sim->_nEqualSim;
    } while (m != cls);
    std::sort(_candidates.begin(), _candidates.end(), std::greater<Node*>());
    return skipped;
}

// Intersects the candidates with the members of cls, both in the same descending order, writes the
// result back over the candidate vector and trims its tail; a null class empties the list.
void Manager::refineCandidates(Node* cls) {
    if (cls == nullptr) {
        _candidates.clear();
        return;
    }
    _classMembers.clear();
    Node* m = cls;
    do {
        _classMembers.push_back(m);
        m = m->_sim->_nEqualSim;
    } while (m != cls);
    std::sort(_classMembers.begin(), _classMembers.end(), std::greater<Node*>());
    auto out = std::set_intersection(_candidates.begin(), _candidates.end(), _classMembers.begin(),
                                     _classMembers.end(), _candidates.begin(), std::greater<Node*>());
    _candidates.erase(out, _candidates.end());
}

void Manager::filterCandidates(std::uint64_t key) {
    // remove_if keeps the survivors' order, so the list stays sorted for later intersections.
    _candidates.erase(std::remove_if(_candidates.begin(), _candidates.end(),
                                     [key](Node* m) { return m->_tempSim != key; }),
                      _candidates.end());
}

// Looks for an existing node equivalent or complementary to the unregistered node n by proving
// candidates with the SAT checker. On success n is freed and result holds the found edge, with n
// first replacing that node when it ranks better; on failure n is left for registration.
bool Manager::findEquivalent(Node* n, InternalEdgeRef& result) {
    assert(simCreation() == true);
    Statistics& s = Statistics::instance();
    resetSolver(false);
    updateSimTable(false);
    auto recompute = [this, n]() {
        n->_sim->assignAnd(*n->_parent1.node()->_sim, n->_parent1.isInverted(), *n->_parent2.node()->_sim,
                           n->_parent2.isInverted(), n->isNAND());
    };
    recompute();
    updateTempSim(n);

    // The node is marked reduced only when every candidate was settled by a
    // complete check: a skipped (excluded) candidate or a SAT answer other
    // than "unsatisfiable"/"satisfiable" leaves the question open.
    bool complete = true;
    auto dropNode = [this, n]() {
        if (n->_satVar != -1) {
            _satNodes.erase(n);
            n->_satVar = -1;
        }
        freeNode(n);
    };

    bool refine = false;
    // An all-zero word and vector make n possibly constant false. Unsatisfiable means it is false,
    // and n is dropped; a satisfying assignment disproves that, and it updates n's temporary word
    // at once to thin the zero class's candidates.
    if (n->_tempSim == 0 && n->_sim->isZero()) {
        ++s.simZero;
        const int answer = satCheck(n, nullptr, CheckZero);
        if (answer == int(satcore::Value::False)) {
            ++s.resultBySatZero;
            ++s.resultBySat;
            dropNode();
            result = InternalEdgeRef();
            return true;
        }
        if (answer == int(satcore::Value::Undef))
            complete = false;
        Node* cls = _simTable.lookup(*n->_sim);
        if (collectCandidates(cls, n->_tempSim))
            complete = false;
        if (!_candidates.empty() && answer == int(satcore::Value::True)) {
            setTempSimAssignment(_counterExamples.back(), n);
            filterCandidates(n->_tempSim);
        }
        // Candidates are already collected, so the positive search below only intersects them with
        // hint's class.
        refine = true;
    }

    // Runs the candidate loop for one polarity; returns the node found.
    auto search = [&](bool inverted) -> Node* {
        auto keyOf = [n, inverted]() { return inverted ? ~n->_tempSim : n->_tempSim; };
        auto lookupClass = [this, n, inverted]() {
            return inverted ? _simTable.lookupInverted(*n->_sim, nullptr) : _simTable.lookup(*n->_sim);
        };
        auto foldQueued = [&]() {
            updateSimTable(false);
            recompute();
            refineCandidates(lookupClass());
        };
        // Candidates are tried from the back. An unsatisfiable check proves the match and ends the
        // search, while an undecided one marks the result incomplete. Once more than 63
        // counterexamples are queued, they are folded into the table, n's vector recomputed and
        // the candidates cut to n's new class; otherwise only the last one updates n's temporary
        // word and filters the rest.
        while (!_candidates.empty()) {
            if (_counterExamples.size() > 63) {
                foldQueued();
                if (_candidates.empty())
                    break;
            }
            Node* m = _candidates.back();
            _candidates.pop_back();
            const int answer = satCheck(n, m, inverted ? CheckNegated : CheckEqual);
            if (answer == int(satcore::Value::False))
                return m;
            if (answer == int(satcore::Value::Undef)) {
                complete = false;
                continue;
            }
            if (!_candidates.empty()) {
                if (_counterExamples.size() > 63) {
                    foldQueued();
                } else {
                    setTempSimAssignment(_counterExamples.back(), n);
                    filterCandidates(keyOf());
                }
            }
        }
        return nullptr;
    };

    Node* found = nullptr;
    bool inverted = false;
    Node* hint = _simTable.lookup(*n->_sim);
    if (hint != nullptr) {
        if (!refine) {
            if (collectCandidates(hint, n->_tempSim))
                complete = false;
        } else {
            refineCandidates(hint);
        }
        found = search(false);
    } else {
        // No class shares n's vector, so there is no positive candidate.
        _candidates.clear();
    }
    if (found == nullptr) {
        // The hint's inverted link answers directly unless a fold of
        // counterexamples has re-filed the classes since it was found.
        const bool hintValid = hint != nullptr && hint->_sim->_nEqualSimHash != nullptr && *hint->_sim == *n->_sim;
        Node* icls = _simTable.lookupInverted(*n->_sim, hintValid ? hint : nullptr);
        if (icls != nullptr) {
            // Complementary candidates are matched against the complemented temporary word.
            if (collectCandidates(icls, ~n->_tempSim))
                complete = false;
            found = search(true);
            inverted = found != nullptr;
        }
    }

    // The found node is reclaimed if dead and replaced by n when n ranks better; n itself is freed
    // in either case, and the existing node's edge is returned with the found polarity.
    if (found != nullptr) {
        if (_verbosity > 2)
            std::cout << (inverted ? "antivalent: " : "equivalent: ") << found->_index << std::endl;
        ++s.resultBySat;
        reclaimIfDead(found);
        if (compareQuality(n, found) < 0) {
            if (inverted)
                resetSolver(true);
            replace(found, n, inverted);
            found->clearFlags(Node::Unchanged);
        }
        dropNode();
        result = InternalEdgeRef(found, inverted);
        return true;
    }
    if (complete)
        n->setFlags(Node::Reduced);
    return false;
}

} // namespace pravix
