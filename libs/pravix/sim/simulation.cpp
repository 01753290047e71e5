// Simulation: counterexamples from refuted SAT checks are queued and folded
// into the vectors 64 at a time, one bin per batch, so later class lookups no
// longer confuse the refuted pairs. The one-word temporary simulation tests
// the remaining candidates against the newest counterexample at once.
#include "core/manager.hpp"

#include "cputime.hpp"

#include <iostream>

namespace pravix {

namespace {

// Recomputes only bin `bin` of a gate from the same bin of its parents, through setBin so the hash
// stays exact; the parents' bins must already be current when the node is reached.
inline void recomputeBin(Node* n, std::size_t bin) {
    n->_sim->assignAnd(*n->_parent1.node()->_sim, n->_parent1.isInverted(), *n->_parent2.node()->_sim,
                       n->_parent2.isInverted(), n->isNAND(), bin);
}

// One-word form of assignAnd on `_tempSim`. Example: parent words 0b1100 and 0b1010 with the
// second edge inverted give 0b1100 & 0b0101 = 0b0100 in the low bits, or its complement for a NAND
// node.
inline std::uint64_t andWord(const Node* n) {
    const Node* a = n->_parent1.node();
    const Node* b = n->_parent2.node();
    const std::uint64_t wa = n->_parent1.isInverted() ? ~a->_tempSim : a->_tempSim;
    const std::uint64_t wb = n->_parent2.isInverted() ? ~b->_tempSim : b->_tempSim;
    return n->isNAND() ? ~(wa & wb) : (wa & wb);
}

} // namespace

// Recomputes every gate vector in full in node-list order, keeps variable vectors as they are, and
// refiles every node with a vector; clear is enough since insert resets each node's links. With
// `check`, a copy taken first counts vectors that disagreed with their parents.
void Manager::recomputeSimulation(bool check) {
    assert(simCreation() == true);
    _simTable.clear();
    std::uint64_t changed = 0;
    for (Node* n = _nodes; n != nullptr; n = n->_nextNode) {
        if (n->_sim == nullptr)
            continue;
        if (!n->isVar()) {
            if (check) {
                const SimVector before = *n->_sim;
                n->_sim->assignAnd(*n->_parent1.node()->_sim, n->_parent1.isInverted(), *n->_parent2.node()->_sim,
                                   n->_parent2.isInverted(), n->isNAND());
                if (before != *n->_sim)
                    ++changed;
            } else {
                n->_sim->assignAnd(*n->_parent1.node()->_sim, n->_parent1.isInverted(), *n->_parent2.node()->_sim,
                                   n->_parent2.isInverted(), n->isNAND());
            }
        }
        _simTable.insert(n);
    }
    if (check && changed > 0)
        std::cout << "WARNING: nodes with inconsistent simvectors " << changed << std::endl;
}

// Bit k of variable v's new word is counterexample k's value of v, an unassigned value taking a
// random bit. Example: 130 queued fill two consecutive bins and 2 stay queued; with `force` and
// fewer than 64 queued, no vector changes but the classes are still torn down and rebuilt.
void Manager::updateSimTable(bool force) {
    assert(simCreation() == true);
    if (!force && _counterExamples.size() < 64)
        return;
    const double start = ostrel::cpuTime();
    Statistics& s = Statistics::instance();
    // Changing a bin makes the hashes stored in the slots stale; clearAll leaves each member
    // pointing at its old representative, which rebuild with keepClasses uses to refile most
    // members by one comparison.
    _simTable.clearAll();
    while (_counterExamples.size() >= 64) {
        const std::size_t bin = static_cast<std::size_t>(_nextSimBin);
        for (std::size_t v = 0; v < _variables.size(); ++v) {
            std::uint64_t w = 0;
            for (std::size_t k = 0; k < 64; ++k) {
                const VariableAssignment::Value val = _counterExamples[k].get(v);
                const bool bit = val == VariableAssignment::True ||
                                 (val == VariableAssignment::Unassigned && _simRandom.getBool());
                if (bit)
                    w |= std::uint64_t(1) << k;
            }
            _variables[v]->_sim->setBin(bin, w);
        }
        _counterExamples.erase(_counterExamples.begin(), _counterExamples.begin() + 64);
        for (Node* n = _nodes; n != nullptr; n = n->_nextNode)
            if (!n->isVar() && n->_sim != nullptr)
                recomputeBin(n, bin);
        // Bins are reused round robin, so after 64 batches the oldest bin is overwritten.
        _nextSimBin = (_nextSimBin + 1) % 64;
    }
    _simTable.rebuild(_nodes, true);
    ++s.simUpdates;
    s.simUpdateTime += ostrel::cpuTime() - start;
}

// Sets only bit 0 of the current bin, keeping the other 63 bits, and leaves `_nextSimBin`
// unchanged, so the next full batch into that bin overwrites it. Example: bin 0xF0 and a true
// value give 0xF1.
void Manager::updateSimTable(const VariableAssignment& a) {
    assert(simCreation() == true);
    const double start = ostrel::cpuTime();
    _simTable.clearAll();
    const std::size_t bin = static_cast<std::size_t>(_nextSimBin);
    for (std::size_t v = 0; v < _variables.size(); ++v) {
        const VariableAssignment::Value val = a.get(v);
        const bool bit = val == VariableAssignment::True || (val == VariableAssignment::Unassigned && _simRandom.getBool());
        SimVector& sim = *_variables[v]->_sim;
        sim.setBin(bin, (sim.bin(bin) & ~std::uint64_t(1)) | (bit ? 1u : 0u));
    }
    for (Node* n = _nodes; n != nullptr; n = n->_nextNode)
        if (!n->isVar() && n->_sim != nullptr)
            recomputeBin(n, bin);
    _simTable.rebuild(_nodes, true);
    Statistics::instance().simZeroUpdateTime += ostrel::cpuTime() - start;
}

// Gates are evaluated in node-list order; `extra`, which is not in the list, comes last so any
// listed node may be its parent.
void Manager::updateTempSim(Node* extra) {
    if (_tempSimValid)
        return;
    const double start = ostrel::cpuTime();
    for (Node* n = _nodes; n != nullptr; n = n->_nextNode)
        if (!n->isVar())
            n->_tempSim = andWord(n);
    if (extra != nullptr)
        extra->_tempSim = andWord(extra);
    _tempSimValid = true;
    Statistics::instance().tempSimUpdateTime += ostrel::cpuTime() - start;
}

void Manager::setTempSimAssignment(const VariableAssignment& a, Node* extra) {
    const double start = ostrel::cpuTime();
    for (std::size_t v = 0; v < _variables.size(); ++v) {
        const VariableAssignment::Value val = a.get(v);
        std::uint64_t w;
        // An unassigned variable gets 64 random bits, so the word carries 64 random completions of
        // the partial assignment at once.
        if (val == VariableAssignment::True)
            w = ~std::uint64_t(0);
        else if (val == VariableAssignment::False)
            w = 0;
        else
            w = randomWord(_tempSimRandom);
        _variables[v]->_tempSim = w;
    }
    Statistics::instance().tempSimUpdateTime += ostrel::cpuTime() - start;
    // Must precede the call below, which would otherwise return at once without evaluating the new
    // input words.
    _tempSimValid = false;
    updateTempSim(extra);
}

void Manager::addCounterExample(const VariableAssignment& a) {
    ++Statistics::instance().counterExamples;
    _counterExamples.push_back(a);
    if (_settings.simvector_merging)
        mergeCounterExamples();
}

// Merges the first compatible pair (q, p) into q, erases p and scans again from the start, until a
// whole pass finds no compatible pair. Example: [A, B, C] with A and C compatible becomes [A+C,
// B]. Since p > q, erasing p leaves q in place.
void Manager::mergeCounterExamples() {
    if (_counterExamples.size() < 2)
        return;
    bool merged = true;
    while (merged) {
        merged = false;
        for (std::size_t q = 0; q < _counterExamples.size() && !merged; ++q) {
            for (std::size_t p = q + 1; p < _counterExamples.size(); ++p) {
                if (_counterExamples[q].isCompatible(_counterExamples[p])) {
                    _counterExamples[q].merge(_counterExamples[p]);
                    _counterExamples.erase(_counterExamples.begin() + static_cast<std::ptrdiff_t>(p));
                    ++Statistics::instance().counterExampleMerges;
                    merged = true;
                    break;
                }
            }
        }
    }
}

} // namespace pravix
