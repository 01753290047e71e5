// Equivalence reduction, implication chains and transitive contradictions:
// the techniques on the implication graph of the binary clauses.
#include "fixture.hpp"

using namespace qbftest;

TEST_F(PreproTest, EquivalentLiteralsAreReplacedByTheFirst)
{
    // a = 3 with {1, 2}, b = 4 with {1}: b goes, a keeps {1}.
    auto in = make({{1, 2}, {{3, {1, 2}}, {4, {1}}, {5, {1, 2}}}, {{-3, 4}, {-4, 3}, {4, 5, 1, 2}}});
    EXPECT_TRUE(in->equivalenceReduction());
    EXPECT_FALSE(in->info(L(4)).active());
    EXPECT_EQ(deps(*in, 3), (std::set<unsigned>{1}));
    EXPECT_EQ(in->success_equivalence_reduction, 1u);
    EXPECT_EQ(clauses(*in), dimacsSet({{1, 2, 3, 5}}));

    // (-a | -b), (a | b): b is replaced by -a.
    auto anti = make({{}, {{3, {}}, {4, {}}, {5, {}}}, {{-3, -4}, {3, 4}, {4, 5, -3}}});
    EXPECT_TRUE(anti->equivalenceReduction());
    EXPECT_EQ(clauses(*anti), dimacsSet({{-3, 5}}));

    auto none = make({{}, {{3, {}}, {4, {}}, {5, {}}}, {{3, 4, 5}}});
    EXPECT_FALSE(none->equivalenceReduction());
    EXPECT_GE(none->time_equivalence_reduction, 0.0);
}

TEST_F(PreproTest, EquivalenceVerdicts)
{
    // x -> y -> -x -> z -> x: both literals of x in one component.
    auto cycle = make({{}, {{3, {}}, {4, {}}, {5, {}}}, {{-3, 4}, {-4, -3}, {3, 5}, {-5, 3}}});
    EXPECT_EQ(unsatMessage([&] { cycle->equivalenceReduction(); }), "3 and -3 in the same scc -> unsatisfiable");

    // An existential equivalent to a universal: replaced when it may see it.
    auto sees = make({{1}, {{3, {1}}, {4, {1}}}, {{-3, 1}, {-1, 3}, {3, 4, 1}}});
    EXPECT_TRUE(sees->equivalenceReduction());
    EXPECT_FALSE(sees->info(L(3)).active());
    auto blind = make({{1}, {{3, {}}, {4, {1}}}, {{-3, 1}, {-1, 3}, {3, 4, 1}}});
    EXPECT_EQ(unsatMessage([&] { blind->equivalenceReduction(); }),
              "c existential literal does not depend on universal literal in scc -> unsatisfiable");

    auto universals = make({{1, 2}, {{3, {1, 2}}}, {{3, 1, 2}, {-3, 1, 2}}});
    EXPECT_EQ(unsatMessage([&] { universals->replaceSCC({L(1), L(2)}); }),
              "2 universal literals on scc -> unsatisfiable");
}

TEST_F(PreproTest, MutualComponentsFollowOnlyTwoWayEdges)
{
    // 3 <-> 4 is stated by a pair of binary clauses; 5 -> 6 -> 7 -> 5 is a
    // cycle of one-way edges, a component of the full search only.
    auto in = make({{}, {{3, {}}, {4, {}}, {5, {}}, {6, {}}, {7, {}}},
                    {{-3, 4}, {-4, 3}, {-5, 6}, {-6, 7}, {-7, 5}}});
    const auto classes = [](const std::vector<std::vector<int>>& components) {
        std::set<std::vector<int>> result;
        for (const auto& c : components)
            if (c.size() >= 2) result.insert(c);
        return result;
    };
    const std::set<std::vector<int>> both = {literals({3, 4}), literals({-3, -4})};
    std::set<std::vector<int>> all = both;
    all.insert(literals({5, 6, 7}));
    all.insert(literals({-5, -6, -7}));
    EXPECT_EQ(classes(in->equivalentLiteralComponents(false)), all);
    EXPECT_EQ(classes(in->equivalentLiteralComponents(true)), both);
    EXPECT_EQ(in->countBinaryClauses(), 5) << "the search changes nothing";
}

TEST_F(PreproTest, LongImplicationCyclesNeedNoDeepRecursion)
{
    // x1 -> x2 -> ... -> xn -> x1: one component of n literals, found with
    // explicit stacks however long the path.
    const int n = 100000;
    Formula f{{}, {}, {}};
    for (int i = 0; i < n; ++i) {
        f.existentials.push_back({3 + i, {}});
        f.clauses.push_back({-(3 + i), 3 + (i + 1) % n});
    }
    auto in = make(f);
    EXPECT_TRUE(in->equivalenceReduction());
    EXPECT_EQ(in->success_equivalence_reduction, static_cast<std::uint64_t>(n - 1));
    EXPECT_EQ(in->countBinaryClauses(), 0);
}

TEST_F(PreproTest, ImplicationChainsEliminateSingleUseVariables)
{
    // (x | o), (-x | a), (-x | b | c), o's set inside x's: x goes.
    const Formula chain{{1}, {{3, {1}}, {4, {}}, {5, {1}}, {6, {1}}, {7, {1}}},
                        {{3, 4}, {-3, 5}, {-3, 6, 7}, {-3, -4, 6}, {5, 6, 7, 1}}};
    auto in = make(chain);
    EXPECT_TRUE(in->findAllImplicationChains());
    EXPECT_EQ(in->success_implication_chains, 1u);
    // (-x | -o | d) became the tautology (o | -o | d).
    EXPECT_EQ(clauses(*in), dimacsSet({{4, 5}, {4, 6, 7}, {1, 5, 6, 7}}));

    // A second binary clause with x: not for x; o depending on more than x: never.
    auto twice = make({{1}, {{3, {1}}, {4, {}}, {5, {}}, {6, {1}}}, {{3, 4}, {3, 5}, {-3, 6}, {4, 5, 6, 1}}});
    EXPECT_FALSE(twice->findImplicationChains(L(3)));
    auto wider = make({{1}, {{3, {}}, {4, {1}}, {5, {1}}}, {{3, 4}, {-3, 5}, {-4, 5, 1}}});
    EXPECT_FALSE(wider->findImplicationChains(L(3)));
}

TEST_F(PreproTest, ImplicationChainsRemoveBlockedClausesOfTheVariable)
{
    const Formula f{{1}, {{3, {1}}, {4, {}}, {5, {1}}, {6, {1}}, {7, {1}}},
                    {{3, 4}, {-3, 5}, {3, 6, 7}, {-6, -7, 5, 1}, {6, -7, 1, 5}}};
    auto in = make(f);
    for (qbf::Clause* c = in->_firstClause; c != nullptr; c = c->_next)
        if (c->literalSign(L(3)) == 1) c->_blocked = true;
    EXPECT_TRUE(in->findImplicationChains(L(3)));
    EXPECT_EQ(in->success_removed_blocked_clauses, 1u);
}

TEST_F(PreproTest, TransitiveContradictionsMakeUnits)
{
    // a -> b -> c -> -a.
    auto in = make({{}, {{3, {}}, {4, {}}, {5, {}}}, {{-3, 4}, {-4, 5}, {-5, -3}}});
    EXPECT_TRUE(in->transitiveContradictions());
    EXPECT_EQ(pendingUnits(*in), (std::set<int>{-3}));
    EXPECT_EQ(in->success_transitive_contradictions, 1u);

    auto none = make({{}, {{3, {}}, {4, {}}}, {{-3, 4}}});
    EXPECT_FALSE(none->transitiveContradictions());
    auto nothing = make({{}, {{3, {}}, {4, {}}, {5, {}}}, {{3, 4, 5}}});
    EXPECT_FALSE(nothing->transitiveContradictions());

    // A universal reaching its own complement.
    auto universal = make({{1}, {{3, {1}}}, {{-1, 3}, {-3, -1}}});
    EXPECT_EQ(unsatMessage([&] { universal->transitiveContradictions(); }), "universal unit literal -> unsatisfiable");
}
