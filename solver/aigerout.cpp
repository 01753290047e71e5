/*
 * Writes graph functions as one binary AIGER circuit. The cones of all outputs are walked together
 * into one list of inputs and one of AND nodes. Each node then gets a literal, and the header,
 * outputs, delta-coded AND gates and symbol table are written in that order.
 */
#include "aigerout.hpp"

#include "assertion.hpp"

#include <Manager.hpp>
#include <Node.hpp>

#include <algorithm>
#include <ostream>
#include <unordered_map>

namespace {

// Unsigned LEB128, as the binary format stores the AND deltas.
void writeDelta(std::ostream& out, unsigned x)
{
    // Seven bits per byte, lowest group first, with the top bit set while more follow: 300 is
    // written as 0xAC, then 0x02.
    while (x & ~0x7fu) {
        out.put(static_cast<char>((x & 0x7fu) | 0x80u));
        x >>= 7;
    }
    out.put(static_cast<char>(x));
}

}  // namespace

void writeBinaryAIGER(std::ostream& out, const std::vector<pravix::EdgeRef>& outputs,
                      const std::vector<std::string>& names)
{
    CORVEL_ASSERT(!outputs.empty());
    CORVEL_ASSERT(outputs.size() == names.size());

    // Post-order over the shared cones: every AND node after both inputs, so
    // the numbering below is topological as the binary format requires.
    std::vector<pravix::Node*> inputs;
    std::vector<pravix::Node*> ands;
    std::unordered_map<pravix::Node*, unsigned> seen;  // node -> 0 while open, 1 when done
    std::vector<pravix::Node*> stack;
    for (const pravix::EdgeRef& output : outputs) {
        const pravix::Edge root = output.getInternal();
        if (root.isConstant()) continue;
        stack.push_back(root.node());
        // Each AND node is seen twice: first it is marked open and its unfinished parents are
        // pushed above it, then, with both parents done, it is appended to ands.
        while (!stack.empty()) {
            pravix::Node* node = stack.back();
            auto it = seen.find(node);
            if (it != seen.end() && it->second == 1) {
                stack.pop_back();
                continue;
            }
            if (node->isVar()) {
                seen[node] = 1;
                inputs.push_back(node);
                stack.pop_back();
                continue;
            }
            if (it == seen.end()) {
                seen.emplace(node, 0);
                // parent2 is pushed first, so parent1 is popped and finished before it.
                for (const pravix::Edge& parent : {node->parent2(), node->parent1()}) {
                    if (parent.isConstant()) continue;
                    auto p = seen.find(parent.node());
                    if (p == seen.end() || p->second == 0) stack.push_back(parent.node());
                }
                continue;
            }
            it->second = 1;
            ands.push_back(node);
            stack.pop_back();
        }
    }

    // Inputs in the order of their graph variables, so the file is the same
    // whatever order the cones were walked in.
    std::sort(inputs.begin(), inputs.end(),
              [](const pravix::Node* a, const pravix::Node* b) { return a->varIndex() < b->varIndex(); });
    std::unordered_map<pravix::Node*, unsigned> literal;  // uncomplemented literal of each node's function
    unsigned next = 1;
    for (pravix::Node* input : inputs) literal[input] = 2 * next++;
    for (pravix::Node* node : ands) literal[node] = (2 * next++) | (node->isNAND() ? 1u : 0u);
    const auto edgeLiteral = [&literal](const pravix::Edge& e) {
        if (e.isConstant()) return static_cast<unsigned>(e.word());
        return literal.at(e.node()) ^ (e.isInverted() ? 1u : 0u);
    };

    // The maximum variable index is inputs plus ANDs, then no latches, then the output and AND
    // counts.
    out << "aig " << (inputs.size() + ands.size()) << ' ' << inputs.size() << " 0 " << outputs.size()
        << ' ' << ands.size() << '\n';
    for (const pravix::EdgeRef& output : outputs) out << edgeLiteral(output.getInternal()) << '\n';
    for (pravix::Node* node : ands) {
        const unsigned lhs = literal[node] & ~1u;
        unsigned rhs0 = edgeLiteral(node->parent1());
        unsigned rhs1 = edgeLiteral(node->parent2());
        // The format needs lhs > rhs0 >= rhs1: lhs 10 with children 4 and 7 is stored as deltas 3
        // and 3.
        if (rhs0 < rhs1) std::swap(rhs0, rhs1);
        CORVEL_ASSERT(lhs > rhs0);
        writeDelta(out, lhs - rhs0);
        writeDelta(out, rhs0 - rhs1);
    }
    // Input i is named by its graph variable, output i by names[i].
    for (std::size_t i = 0; i < inputs.size(); ++i)
        out << 'i' << i << ' ' << inputs[i]->manager()->variableName(static_cast<std::size_t>(inputs[i]->varIndex()))
            << '\n';
    for (std::size_t i = 0; i < names.size(); ++i) out << 'o' << i << ' ' << names[i] << '\n';
}
