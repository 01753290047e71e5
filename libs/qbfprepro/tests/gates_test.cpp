// Gate detection, merging of equivalent definitions and shifting of
// gate-defined variables.
#include "fixture.hpp"

#include <iostream>
#include <sstream>

using namespace qbftest;

namespace {

// x = AND(a, b) (negated: x = -AND(a, b)) with a, b universal in x's set.
std::vector<std::vector<int>> andClauses(int x, int a, int b, bool negated = false)
{
    const int o = negated ? -x : x;
    return {{o, -a, -b}, {-o, a}, {-o, b}};
}

std::vector<std::vector<int>> xorClauses(int x, int a, int b, bool negated = false)
{
    const int o = negated ? -x : x;
    return {{-o, a, b}, {-o, -a, -b}, {o, -a, b}, {o, a, -b}};
}

Formula withClauses(Formula f, const std::vector<std::vector<std::vector<int>>>& groups)
{
    for (const auto& group : groups) f.clauses.insert(f.clauses.end(), group.begin(), group.end());
    return f;
}

} // namespace

TEST_F(PreproTest, AndGatesAreRecordedAndTheirClausesLeave)
{
    for (const bool negated : {false, true}) {
        auto in = make(withClauses({{1, 2}, {{3, {1, 2}}, {4, {1, 2}}}, {{3, 4, 1}}}, {andClauses(3, 1, 2, negated)}));
        in->detectGates();
        ASSERT_EQ(in->_gates.size(), 1u);
        const qbf::GateDefinition& gate = in->_gates.at(3);
        EXPECT_EQ(gate.type, 0);
        EXPECT_EQ(gate.negated, negated);
        EXPECT_EQ(gate.inputs, literals({1, 2}));
        EXPECT_EQ(clauses(*in), dimacsSet({{1, 3, 4}}));
        EXPECT_TRUE(deps(*in, 3).empty());
        EXPECT_TRUE(in->info(L(-3))._gate);
        EXPECT_EQ(in->success_and_gates, 1u);
        EXPECT_EQ(in->getDQBFPrefix().second.count(3), 0u);
    }
}

TEST_F(PreproTest, AndGatesNeedVisibleInputs)
{
    // 3 does not depend on u2; or input 4 depends on u2, which 3 lacks.
    const Formula hidden = withClauses({{1, 2}, {{3, {1}}, {5, {1, 2}}}, {{5, 1, 2}}}, {andClauses(3, 1, 2)});
    const Formula wider = withClauses({{1, 2}, {{3, {1}}, {4, {1, 2}}, {5, {1, 2}}}, {{5, 1, 2}}}, {andClauses(3, 1, 4)});
    for (const Formula& f : {hidden, wider}) {
        auto in = make(f);
        in->detectGates();
        EXPECT_TRUE(in->_gates.empty());
        EXPECT_EQ(clauses(*in).size(), f.clauses.size());
    }
}

TEST_F(PreproTest, XorGatesNeedAllFourClauses)
{
    for (const bool negated : {false, true}) {
        auto in = make(withClauses({{1, 2}, {{3, {1, 2}}}, {}}, {xorClauses(3, 1, 2, negated)}));
        in->detectGates();
        ASSERT_EQ(in->_gates.size(), 1u);
        EXPECT_EQ(in->_gates.at(3).type, 1);
        EXPECT_EQ(in->_gates.at(3).negated, negated);
        EXPECT_EQ(in->_gates.at(3).inputs, literals({1, 2}));
        EXPECT_TRUE(clauses(*in).empty());
        EXPECT_EQ(in->success_xor_gates, 1u);
    }
    std::vector<std::vector<int>> three = xorClauses(3, 1, 2);
    three.pop_back();
    auto in = make({{1, 2}, {{3, {1, 2}}}, three});
    in->detectGates();
    EXPECT_TRUE(in->_gates.empty());
}

TEST_F(PreproTest, AGateOutputAsAnInputCountsWithItsDependencies)
{
    // 3 = AND(u1, -e2) and 4 = AND(u1, e2) may read u1; 5 = AND(-3, -4) is
    // -u1, a function 5 may not compute without u1, whatever its inputs'
    // sets look like once 3 and 4 have left the prefix. The XOR case: 6 =
    // 3 XOR e2 under the same restriction.
    const Formula andOfGates = withClauses({{1}, {{2, {}}, {3, {1}}, {4, {1}}, {5, {}}}, {{5, 2, 1}}},
                                           {andClauses(3, 1, -2), andClauses(4, 1, 2), andClauses(5, -3, -4)});
    const Formula xorOfGate =
        withClauses({{1}, {{2, {}}, {3, {1}}, {6, {}}}, {{6, 2, 1}}}, {andClauses(3, 1, -2), xorClauses(6, 2, 3)});
    for (const Formula& f : {andOfGates, xorOfGate}) {
        auto in = make(f);
        in->detectGates();
        EXPECT_EQ(in->_gates.count(3), 1u);
        EXPECT_EQ(in->_gates.count(5) + in->_gates.count(6), 0u) << "the restricted output stays a variable";
        EXPECT_TRUE(deps(*in, 3).empty()) << "recorded outputs still leave the prefix";
        EXPECT_EQ(in->getDQBFPrefix().second.count(3), 0u);
    }

    // With u1 in its set the same output is a gate of gates.
    Formula allowed = andOfGates;
    allowed.existentials.back().deps = {1};
    auto in = make(allowed);
    in->detectGates();
    EXPECT_EQ(in->_gates.size(), 3u);
    EXPECT_EQ(in->_gates.at(5).inputs, literals({-3, -4}));
    for (const int output : {3, 4, 5}) EXPECT_TRUE(deps(*in, output).empty()) << output;
}

TEST_F(PreproTest, CyclicDefinitionsKeepTheFirst)
{
    // 3 = AND(4, u1) and 4 = AND(3, u1).
    auto in = make(withClauses({{1}, {{3, {1}}, {4, {1}}}, {}}, {andClauses(3, 4, 1), andClauses(4, 3, 1)}));
    in->detectGates();
    EXPECT_EQ(in->_gates.size(), 1u);
    EXPECT_EQ(in->_gates.count(3), 1u);
    EXPECT_EQ(in->_nClauses, 1) << "the rejected definition's long clause stays";

    std::ostringstream out;
    in->writeGates(out);
    EXPECT_EQ(out.str(), "gates 1\n3 = and 1 4 0\n");
}

TEST_F(PreproTest, DeepDefinitionChainsAreCheckedWithoutRecursion)
{
    // x_i = AND(x_{i+1}, u1) for a long chain, then one definition that
    // would close the cycle.
    const int n = 20000;
    Formula f{{1}, {}, {}};
    for (int i = 0; i < n; ++i) f.existentials.push_back({3 + i, {1}});
    for (int i = n - 2; i >= 0; --i) {
        const auto group = andClauses(3 + i, 3 + i + 1, 1);
        f.clauses.insert(f.clauses.end(), group.begin(), group.end());
    }
    const auto closing = andClauses(3 + n - 1, 3, 1);
    f.clauses.insert(f.clauses.end(), closing.begin(), closing.end());
    auto in = make(f);
    in->detectGates();
    EXPECT_EQ(in->_gates.size(), static_cast<std::size_t>(n - 1));
    EXPECT_EQ(in->_gates.count(3 + n - 1), 0u);
}

TEST_F(PreproTest, EquivalentGateDefinitionsAreMerged)
{
    const Formula base{{1, 2}, {{3, {1, 2}}, {4, {1, 2}}, {5, {1, 2}}, {6, {1, 2}}}, {{3, 4, 5, 6}}};
    // Equal definitions: 4 is replaced by 3.
    auto same = make(withClauses(base, {andClauses(3, 1, 2), andClauses(4, 1, 2)}));
    EXPECT_TRUE(same->mergeEquivalentGateDefinitions());
    EXPECT_FALSE(same->info(L(4)).active());
    EXPECT_EQ(same->success_merge_gates, 1u);

    // The complement of AND(a, b): replaced by -x.
    auto opposite = make(withClauses(base, {andClauses(3, 1, 2), andClauses(5, 1, 2, true)}));
    EXPECT_TRUE(opposite->mergeEquivalentGateDefinitions());
    EXPECT_FALSE(opposite->info(L(5)).active());
    // (3 | 4 | 5 | 6) became a tautology and left.
    EXPECT_EQ(clauses(*opposite), dimacsSet(andClauses(3, 1, 2)));

    // XOR patterns: y = -(a ^ b) becomes -x, z = a ^ b becomes x.
    auto xors = make(withClauses({{1, 2}, {{3, {1, 2}}, {5, {1, 2}}, {6, {1, 2}}}, {}},
                                 {xorClauses(3, 1, 2), xorClauses(5, 1, 2, true), xorClauses(6, 1, 2)}));
    EXPECT_TRUE(xors->mergeEquivalentGateDefinitions());
    EXPECT_EQ(xors->success_merge_gates, 2u);
    EXPECT_EQ(clauses(*xors), dimacsSet(xorClauses(3, 1, 2))) << "the duplicates are gone";

    // Both AND(a, b) and its complement: a contradiction.
    auto both = make(withClauses(base, {andClauses(3, 1, 2), andClauses(3, 1, 2, true)}));
    EXPECT_EQ(unsatMessage([&] { both->mergeEquivalentGateDefinitions(); }),
              "found two antivalent gate definitions for variable 3 -> unsatisfiable");

    auto none = make(base);
    EXPECT_FALSE(none->mergeEquivalentGateDefinitions());
}

TEST_F(PreproTest, ShiftingGivesGateOutputsTheDependenciesOfTheirInputs)
{
    // x3 = AND(4, 5) with 4 and 5 depending on u1 only: x3 drops u2, and so
    // do its clauses and binary clauses.
    const Formula f = withClauses({{1, 2}, {{3, {1, 2}}, {4, {1}}, {5, {1}}, {6, {1}}}, {{3, 6, 2}, {-3, 4, 6, 1}}},
                                  {andClauses(3, 4, 5)});
    auto in = make(f);
    EXPECT_TRUE(in->shiftGateDefinedVariables());
    EXPECT_EQ(deps(*in, 3), (std::set<unsigned>{1}));
    EXPECT_EQ(in->success_shift_gates, 1u);
    EXPECT_EQ(clauses(*in).count({3, 6}), 1u) << "(3 | 6 | u2) lost u2";

    auto unit = make(withClauses(f, {{{-3, 2}}}));
    unit->shiftGateDefinedVariables();
    EXPECT_EQ(unit->info(L(3))._value, qbf::LFalse);

    auto none = make({{1}, {{3, {1}}}, {{3, 1}}});
    EXPECT_FALSE(none->shiftGateDefinedVariables());

    auto empty = make({{1, 2, 7}, {{3, {1}}}, {{1, 2, 7}, {3, 1, -2}}});
    EXPECT_EQ(unsatMessage([&] { empty->shiftGateDefinedVariables(); }),
              "empty clause by for all reduction -> unsatisfiable");
}

TEST_F(PreproTest, ShiftingRightGivesEveryUniversal)
{
    auto in = make(withClauses({{1, 2}, {{3, {1}}, {4, {}}, {5, {1}}, {6, {1, 2}}}, {{5, 6, 2}}},
                               {andClauses(3, 1, 5), xorClauses(4, 5, 6)}));
    // The definitions' own visibility is checked against the sets before
    // the shift: 4 needs 5's and 6's sets; give it both universals first.
    in->addDependency(4, 1);
    in->addDependency(4, 2);
    std::ostringstream captured;
    std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
    in->shiftGateDefinedVariablesRight();
    std::cout.rdbuf(old);
    EXPECT_EQ(captured.str(), "2 shiftable variables found.\n");
    EXPECT_EQ(deps(*in, 3), (std::set<unsigned>{1, 2}));
    EXPECT_EQ(deps(*in, 2), (std::set<unsigned>{3, 4, 6}));
    EXPECT_EQ(in->_nClauses, 6);
    for (const qbf::Clause* c = in->_firstClause; c != nullptr; c = c->_next) EXPECT_FALSE(c->flag());

    // 3 depends on {1, 7}, and 7 no longer occurs once the unit -8 has
    // taken (7 | -8) and (-7 | -8) away: two members, as many as the
    // universals that still occur, but not 2. 3 still gains 2.
    auto stale = make(withClauses({{1, 2, 7}, {{3, {1, 7}}, {5, {1}}, {6, {1, 2}}, {8, {}}}, {{5, 6, 2}, {7, -8}, {-7, -8}}},
                                  {andClauses(3, 1, 5)}));
    stale->pushUnit(L(-8), false);
    stale->unitPropagation();
    stale->recountVariables();
    ASSERT_FALSE(stale->info(L(7)).active());
    old = std::cout.rdbuf(captured.rdbuf());
    stale->shiftGateDefinedVariablesRight();
    std::cout.rdbuf(old);
    EXPECT_EQ(deps(*stale, 3), (std::set<unsigned>{1, 2, 7}));
    EXPECT_EQ(deps(*stale, 7), (std::set<unsigned>{3}));
}
