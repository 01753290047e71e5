// Replaying the records the preprocessor leaves on the Skolem trail, newest
// first, builds each removed variable's function from the table.
#include "skolem_records.hpp"

#include <gtest/gtest.h>

namespace {

unsigned lit(unsigned var, bool negated = false) { return 2 * var + (negated ? 1u : 0u); }

TEST(SkolemRecords, ReplayBuildsUnitsEquivalencesAndGates)
{
    auto graph = pravix::Graph::create();
    SkolemTable table;
    const pravix::EdgeRef u1 = graph->addVariable("i_1");
    const pravix::EdgeRef u2 = graph->addVariable("i_2");
    table[1] = u1;
    table[2] = u2;

    // In step order: 6 is fixed to false, 5 replaced by -4, then 4 found as
    // -(u1 XOR 3) and 3 as u1 AND -u2. A variable a record reads was still
    // in the formula at its step, so it is removed by a later step, whose
    // record replays first.
    SkolemTrail trail;
    trail.push_back(std::make_unique<SkolemUnitPure>(6, true));
    trail.push_back(std::make_unique<SkolemEquiv>(5, lit(4, true)));
    trail.push_back(std::make_unique<SkolemGate>(4, 1, true, std::vector<unsigned>{lit(1), lit(3)}));
    trail.push_back(std::make_unique<SkolemGate>(3, 0, false, std::vector<unsigned>{lit(1), lit(2, true)}));
    for (auto record = trail.rbegin(); record != trail.rend(); ++record)
        (*record)->computeSkolem(graph.get(), {}, table);

    const pravix::EdgeRef and3 = graph->And({u1, !u2});
    EXPECT_TRUE(table.at(3).equivalent(and3));
    EXPECT_TRUE(table.at(4).equivalent(!(u1 ^ and3)));
    EXPECT_TRUE(table.at(5).equivalent(u1 ^ and3));
    EXPECT_TRUE(table.at(6).equivalent(graph->constantFalse()));
}

}  // namespace
