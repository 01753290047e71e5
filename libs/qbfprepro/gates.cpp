// Gate detection: existential variables that the clauses define as the AND
// of literals or the XOR of two variables. Each recorded definition leaves
// the clauses that state it; the owner builds the output from its inputs.
//
// AND definition of o in a clause K: for every other literal l of K the
// binary clause (-o | -l) is present, so o <-> AND of the complements.
// XOR definition of x: four distinct three-literal clauses over {x, a, b}
// whose positive-literal counts have one parity; they exclude the four
// assignments of that parity, so x <-> a ^ b (even) or x <-> -(a ^ b) (odd).
#include "instance.hpp"

#include <cassert>
#include <iostream>

namespace qbf {

bool Instance::checkGateInvariantsLit(int output, const Clause* clause) const
{
    assert(clause != nullptr);
    const LiteralInfo& lit = info(output);
    if (lit._quantor == Universal) return false;
    assert(lit._quantor == Existential);
    // Every input must be visible to the output.
    for (std::uint64_t i = 0; i < clause->_size; ++i) {
        const int l = clause->_lits[i];
        if (l != output && !dependenciesSubset(static_cast<unsigned>(var(l)), static_cast<unsigned>(var(output))))
            return false;
    }
    return true;
}

bool Instance::checkGateInvariants(unsigned int gateOutputPosition, const Clause* clause) const
{
    assert(clause != nullptr);
    assert(clause->size() > gateOutputPosition);
    return checkGateInvariantsLit(clause->_lits[gateOutputPosition], clause);
}

bool Instance::cyclicDep(const std::vector<std::vector<int>>& graph, int base, const std::vector<int>& inputs)
{
    _cycleVisited.assign(static_cast<std::size_t>(_variables) + 1, false);
    _cycleStack.clear();
    for (const int p : inputs) {
        assert(p != base);
        _cycleStack.push(p);
    }
    while (!_cycleStack.empty()) {
        const int v = _cycleStack.pop();
        if (_cycleVisited[v]) continue;
        _cycleVisited[v] = true;
        for (const int w : graph[v]) {
            if (w == base) return true;
            if (!_cycleVisited[w]) _cycleStack.push(w);
        }
    }
    return false;
}

bool Instance::xorCandidate(int x) const
{
    const LiteralInfo& litpos = info(lit(x));
    return litpos.active() && litpos._quantor != Universal && litpos._nNaryClauses >= 2 &&
           info(negate(lit(x)))._nNaryClauses >= 2;
}

GateDefinition Instance::xorDefinition(int x, const Clause* c1)
{
    GateDefinition definition;
    definition.output = x;
    definition.type = 1;
    definition.negated = c1->countPositive() % 2 != 0;
    for (std::uint64_t i = 0; i < c1->_size; ++i)
        if (var(c1->_lits[i]) != x) definition.inputs.push_back(lit(var(c1->_lits[i])));
    return definition;
}

void Instance::forEachXorDefinition(int x, bool skipFlagged,
                                    const std::function<XorStep(Clause*, Clause*, Clause*, Clause*)>& found) const
{
    const LiteralInfo& pos = info(lit(x));
    const LiteralInfo& neg = info(negate(lit(x)));
    const auto takesPart = [skipFlagged](const Clause* c) { return !(skipFlagged && c->flag()); };
    for (std::uint32_t i = 0; i < pos._nNaryClauses; ++i) {
        Clause* c1 = pos._naryClauses[i];
        if (c1->size() != 3 || !takesPart(c1) || !checkGateInvariantsLit(lit(x), c1)) continue;
        const int parity = c1->countPositive() % 2;
        bool nextC1 = false;
        for (std::uint32_t j = i + 1; j < pos._nNaryClauses && !nextC1; ++j) {
            Clause* c2 = pos._naryClauses[j];
            if (!takesPart(c2) || !c2->sameVariables(*c1) || *c2 == *c1) continue;
            if (c2->countPositive() % 2 != parity) continue;
            for (std::uint32_t k = 0; k < neg._nNaryClauses && !nextC1; ++k) {
                Clause* c3 = neg._naryClauses[k];
                if (!takesPart(c3) || !c3->sameVariables(*c1) || c3->countPositive() % 2 != parity) continue;
                if (*c3 == *c1 || *c3 == *c2) continue;
                for (std::uint32_t m = k + 1; m < neg._nNaryClauses; ++m) {
                    Clause* c4 = neg._naryClauses[m];
                    if (!takesPart(c4) || !c4->sameVariables(*c1) || c4->countPositive() % 2 != parity) continue;
                    if (*c4 == *c1 || *c4 == *c2 || *c4 == *c3) continue;
                    const XorStep step = found(c1, c2, c3, c4);
                    if (step == XOR_STOP) return;
                    if (step == XOR_NEXT_C1) {
                        nextC1 = true;
                        break;
                    }
                }
            }
        }
    }
}

void Instance::detectGates()
{
    std::vector<bool> inputMark(static_cast<std::size_t>(_variables) + 1, false);
    std::vector<std::vector<int>> graph(static_cast<std::size_t>(_variables) + 1);
    std::vector<int> inputs;
    // A recorded output keeps its dependency set until both passes are over:
    // a later definition that takes it as an input must still see the
    // universals its function may read, or a variable that may read fewer
    // would pass the subset test and lose its restriction.
    std::vector<unsigned> recorded;

    // AND pass: the first acceptable position of each clause.
    for (Clause* K = _firstClause; K != nullptr;) {
        int position = -1;
        for (unsigned p = 0; p < K->_size && position < 0; ++p) {
            const int o = K->_lits[p];
            const LiteralInfo& litbase = info(o);
            if (litbase._gate || !litbase.active() || !checkGateInvariants(p, K)) continue;
            assert(litbase._quantor == Existential);
            if (!isAndDefinition(K, p)) continue;
            if (inputMark[var(o)]) {
                inputs.clear();
                for (std::uint64_t i = 0; i < K->_size; ++i)
                    if (i != p) inputs.push_back(var(K->_lits[i]));
                if (cyclicDep(graph, var(o), inputs)) continue;
            }
            position = static_cast<int>(p);
        }
        if (position < 0) {
            K = K->_next;
            continue;
        }
        const int o = K->_lits[position];
        for (std::uint64_t i = 0; i < K->_size; ++i)
            if (static_cast<int>(i) != position) graph[var(o)].push_back(var(K->_lits[i]));
        info(o)._gate = true;
        info(negate(o))._gate = true;
        recorded.push_back(static_cast<unsigned>(var(o)));
        for (std::uint64_t i = 0; i < K->_size; ++i) {
            const int l = K->_lits[i];
            info(l).removeNaryClause(K);
            if (l == o) continue;
            inputMark[var(l)] = true;
            // The binary clause (-o | -l) of the definition.
            info(l).removeImplication(negate(o));
            info(o).removeImplication(negate(l));
        }
        _gates[var(o)] = andDefinition(K, static_cast<unsigned>(position));
        ++success_and_gates;
        K = removeClause(K, true);
    }

    // XOR pass: the first acceptable definition of each variable.
    for (int x = 0; x < _variables; ++x) {
        if (info(lit(x))._gate || !xorCandidate(x)) continue;
        Clause* chosen[4] = {nullptr, nullptr, nullptr, nullptr};
        forEachXorDefinition(x, false, [&](Clause* c1, Clause* c2, Clause* c3, Clause* c4) {
            inputs.clear();
            for (std::uint64_t i = 0; i < c1->_size; ++i)
                if (var(c1->_lits[i]) != x) inputs.push_back(var(c1->_lits[i]));
            if (inputMark[x] && cyclicDep(graph, x, inputs)) return XOR_CONTINUE;
            chosen[0] = c1;
            chosen[1] = c2;
            chosen[2] = c3;
            chosen[3] = c4;
            return XOR_STOP;
        });
        if (chosen[0] == nullptr) continue;
        const GateDefinition definition = xorDefinition(x, chosen[0]);
        for (const int input : definition.inputs) {
            graph[x].push_back(var(input));
            inputMark[var(input)] = true;
        }
        ++success_xor_gates;
        recorded.push_back(static_cast<unsigned>(x));
        for (Clause* c : chosen) removeFromOccurrenceLists(c);
        _gates[x] = definition;
        info(lit(x))._gate = true;
        info(negate(lit(x)))._gate = true;
        for (Clause* c : chosen) removeClause(c, true);
    }

    // Outputs leave the prefix.
    for (const unsigned output : recorded) clearDependencyLists(output);
}

void Instance::writeGates(std::ostream& out) const
{
    out << "gates " << _gates.size() << std::endl;
    for (const auto& entry : _gates) {
        const GateDefinition& gate = entry.second;
        out << (gate.negated ? -gate.output : gate.output) << " = ";
        if (gate.type == 0)
            out << "and";
        else if (gate.type == 1)
            out << "xor";
        else
            assert(false && "NEVER_GET_HERE");
        for (const int input : gate.inputs) out << ' ' << dimacs(input);
        out << " 0" << std::endl;
    }
}

} // namespace qbf
