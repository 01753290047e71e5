// Selective resolution and self-subsumption.
#include "fixture.hpp"

#include <climits>

using namespace qbftest;

TEST_F(PreproTest, ResolutionEliminatesCheapFullyDependentVariables)
{
    // v = 3 only in (v | a | b) and (-v | c): cost (2-1)*1 + (3-1)*1 - 3 - 2 = -2.
    auto in = make({{1}, {{3, {1}}, {4, {}}, {5, {}}, {6, {}}}, {{3, 4, 5}, {-3, 6}, {4, 6, 1}}});
    EXPECT_EQ(in->computeResolutionCosts(3), -2);
    EXPECT_TRUE(in->selectiveResolution(false, 0.1, true));
    EXPECT_EQ(in->success_resolution, 1u);
    EXPECT_FALSE(in->info(L(3))._used);
    EXPECT_EQ(clauses(*in).count({4, 5, 6}), 1u);
    EXPECT_EQ(clauses(*in).count({3, 4, 5}), 0u);

    // (v | x), (-v | x): the unit x, propagated at once. Only v depends on
    // the universal, so only v is a candidate; (x | u) loses u.
    auto unit = make({{1}, {{3, {1}}, {4, {}}}, {{3, 4}, {-3, 4}, {3, 4, 1}}});
    EXPECT_EQ(unit->resolutionCandidates(), std::vector<int>{3});
    unit->selectiveResolution(false, 1.0, true);
    EXPECT_EQ(unit->info(L(4))._value, qbf::LTrue);
    // (v | x), (-v | -x): a tautology, nothing left.
    auto taut = make({{1}, {{3, {1}}, {4, {}}}, {{3, 4}, {-3, -4}, {3, 4, 1}}});
    taut->selectiveResolution(false, 1.0, true);
    EXPECT_TRUE(clauses(*taut).empty());
}

TEST_F(PreproTest, ResolventsAreReducedAndCandidatesDependOnEverything)
{
    // The resolvent (u2 | e4) of (v | u2) and (-v | e4) loses u2, which e4
    // does not see: the unit e4.
    auto in = make({{1, 2}, {{3, {1, 2}}, {4, {1}}}, {{3, 2}, {-3, 4}, {4, 1, -2}}});
    const int changes = in->_universalChanges;
    EXPECT_TRUE(in->selectiveResolution(false, 1.0, true));
    EXPECT_EQ(in->info(L(4))._value, qbf::LTrue);
    EXPECT_GT(in->_universalChanges, changes);
    EXPECT_EQ(in->resolutionCandidates(), std::vector<int>{});

    // A resolvent of universals only.
    auto empty = make({{1, 2}, {{3, {1, 2}}}, {{3, 1}, {-3, 2}, {3, -1, -2}}});
    EXPECT_EQ(unsatMessage([&] { empty->selectiveResolution(false, 10.0, true); }),
              "empty clause by forall-reduction during resolution -> unsatisfiable");

    // 3 does not depend on u2: never a candidate.
    auto partial = make({{1, 2}, {{3, {1}}, {4, {1, 2}}}, {{3, 4, 1}, {-3, 4, 2}}});
    EXPECT_EQ(partial->resolutionCandidates(), std::vector<int>{4});
}

// A universal that stops occurring stays in the dependency sets, so the size
// of a set does not tell whether it holds every universal that still occurs.
TEST_F(PreproTest, CandidatesHoldEveryUniversalThatStillOccurs)
{
    // Universals 1, 2, 3. Only (2 | -4) and (-2 | -5) hold 2, and the pure
    // literals -4 and -5 take it away. 9 depends on {1, 2}: two members, as
    // many as the universals left, but not 3. 7 depends on {1, 2, 3}.
    //   8 = 3 (8 may read 3), 3 -> 9 and 9 -> 7 | 8: 9 would have to read 3
    //   where 7 is false; eliminating 9 loses that.
    auto in = make({{1, 2, 3},
                    {{4, {}}, {5, {}}, {6, {}}, {7, {1, 2, 3}}, {8, {3}}, {9, {1, 2}}},
                    {{2, -4}, {-2, -5}, {-7, 1}, {-7, -6}, {7, -1, 6}, {-8, 3}, {8, -3}, {-9, 7, 8}, {9, -8}}});
    ASSERT_TRUE(in->findMonotone());
    in->unitPropagation();
    in->recountVariables();
    ASSERT_FALSE(in->info(L(2)).active()) << "2 no longer occurs";
    EXPECT_EQ(deps(*in, 9), (std::set<unsigned>{1, 2}));
    EXPECT_EQ(in->resolutionCandidates(), std::vector<int>{7});
    in->selectiveResolution(false, 100.0, false);
    EXPECT_TRUE(in->info(L(9))._used) << "9 does not see 3 and stays";
}

TEST_F(PreproTest, ResolutionCostsSaturateInsteadOfOverflowing)
{
    // v = 3 in n binary clauses and -v in n long clauses: the resolvents
    // count about n * n * width literals, past the 32-bit range.
    const int n = 7000;
    const int width = 50;
    const int pool = 4 + n;
    Formula f{{}, {}, {}};
    for (int v = 3; v < pool + 2 * n; ++v) f.existentials.push_back({v, {}});
    for (int k = 0; k < n; ++k) {
        f.clauses.push_back({3, 4 + k});
        std::vector<int> clause{-3};
        for (int i = 0; i < width; ++i) clause.push_back(pool + (k + i * 97) % (2 * n));
        f.clauses.push_back(clause);
    }
    auto in = make(f);
    const double opv = in->info(L(-3))._nImplications;
    const double onv = in->info(L(-3))._nNaryClauses;
    ASSERT_GT(opv * onv * width, 2147483647.0);
    EXPECT_EQ(in->computeResolutionCosts(3), INT_MAX);
}

TEST_F(PreproTest, SelfSubsumptionStrengthensClauses)
{
    const struct {
        std::vector<std::vector<int>> formula;
        std::set<std::vector<int>> result;
        std::set<int> units;
    } cases[] = {
        // (v | a | b) with (-v | a): (a | b).
        {{{3, 4, 5}, {-3, 4}}, dimacsSet({{4, 5}, {-3, 4}}), {}},
        // Both x and y go, b becomes a pending unit.
        {{{3, 4, 5}, {-3, 5}, {-4, 5}}, dimacsSet({{-3, 5}, {-4, 5}}), {5}},
        // a and b would remove each other: only the first removal stays.
        {{{3, 4, 5}, {-3, 4}, {-4, 3}}, dimacsSet({{4, 5}, {-3, 4}, {-4, 3}}), {}},
        // An n-ary partner: (v | a | b | c) with (-v | a | b).
        {{{3, 4, 5, 6}, {-3, 4, 5}}, dimacsSet({{4, 5, 6}, {-3, 4, 5}}), {}},
        // Three literals are never strengthened by an n-ary partner; the
        // four-literal clause loses -v to the three-literal one.
        {{{3, 4, 5}, {-3, 4, 5, 6}}, dimacsSet({{3, 4, 5}, {4, 5, 6}}), {}},
    };
    for (const auto& c : cases) {
        Formula f{{}, {{3, {}}, {4, {}}, {5, {}}, {6, {}}}, c.formula};
        auto in = make(f);
        in->selfSubsumption();
        EXPECT_EQ(clauses(*in), c.result) << c.formula.size();
        EXPECT_EQ(pendingUnits(*in), c.units);
    }
}

TEST_F(PreproTest, SelfSubsumptionStopsWhenItsBudgetIsSpent)
{
    const double saved = qbf::selfSubsumptionBudget();
    qbf::selfSubsumptionBudget() = 0;
    auto in = make({{}, {{3, {}}, {4, {}}, {5, {}}}, {{3, 4, 5}, {-3, 4}}});
    EXPECT_FALSE(in->selfSubsumption());
    qbf::selfSubsumptionBudget() = saved;
}
