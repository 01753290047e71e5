// The fixture of the deep-graph tests: chains of AND nodes tens of thousands
// to a million levels deep, far deeper than the call stack allows a recursive
// walk (also under the sanitizers, whose frames are larger). Every walk of the
// library must be iterative, or a test of this fixture overflows the stack.
#pragma once

#include "graph_functions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class DeepChain : public ::testing::Test {
protected:
    static constexpr unsigned VariableCount = 4;

    DeepChain() {
        // As the solver builds graphs: no merging at creation, and no vectors
        // for a million nodes that no test simulates.
        m.toggleAutomaticFRAIGing(false);
        m.toggleSimCreation(false);
        for (unsigned i = 0; i < VariableCount; ++i)
            vars.push_back(m.addVariable("x" + std::to_string(i)));
    }

    // `depth` AND nodes, each over the complement of the one below and a
    // literal of x1, x2, x3 in turn, with x0 only at the bottom; with its
    // truth table. No rule folds a step, so the cone has depth + 4 nodes.
    tt::Function chain(unsigned depth) const { return tt::deepChain(vars, depth); }

    // x0 AND x1 AND x2 AND x0 ..., one AND node per step, each on top of the
    // previous one: a plain conjunction `depth` levels deep whose cone has
    // depth + 3 nodes.
    pravix::InternalEdgeRef conjunctionChain(unsigned depth) const {
        pravix::InternalEdgeRef f = vars[0].getInternal();
        for (unsigned i = 1; i <= depth; ++i)
            f = f & vars[i % 3].getInternal();
        return f;
    }

    pravix::Manager m;
    std::vector<pravix::EdgeRef> vars;
};
