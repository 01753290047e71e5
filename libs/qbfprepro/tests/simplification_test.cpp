// Pure literals, universal reduction, binary contradictions, subsumption,
// similar and duplicate clauses.
#include "fixture.hpp"

using namespace qbftest;

TEST_F(PreproTest, PureLiteralsTakeTheValueTheirOccurrencesWantOrDrop)
{
    // 3 only negative, universal 1 only positive, 5 nowhere.
    auto in = make({{1, 2}, {{3, {1, 2}}, {4, {1, 2}}, {5, {1, 2}}}, {{-3, 4, 2}, {-3, -4, -2}, {1, 4, 2}, {5, -5}}});
    // Clause (5 | -5) is a tautology dropped on load, so 5 has no occurrences; forcing _used makes
    // findMonotone have to notice and clear it.
    in->info(L(5))._used = true;  // occurs nowhere yet counts as present
    EXPECT_TRUE(in->findMonotone());
    // -3 because 3 occurs only negatively, and -1 because a universal that occurs only positively
    // takes the value falsifying its literal; 2 and 4 occur in both signs.
    EXPECT_EQ(pendingUnits(*in), (std::set<int>{-3, -1}));
    EXPECT_FALSE(in->info(L(5))._used);
    // The count is two for -3 and -1; dropping the unused 5 is not counted.
    EXPECT_EQ(in->success_monotone, 2u);
}

TEST_F(PreproTest, UniversalReductionByDependencySets)
{
    // e3 depends on u1 only: (e3 | u1 | u2) loses u2.
    auto in = make({{1, 2}, {{3, {1}}, {4, {1, 2}}}, {{3, 1, 2}, {3, 4, 1, 2}}});
    const int changes = in->_universalChanges;
    EXPECT_TRUE(in->forAllReduction());
    // (3 | 1 | 2) becomes (1 | 3) because 3 does not depend on 2, while (3 | 4 | 1 | 2) keeps 2
    // since 4 depends on {1, 2}.
    EXPECT_EQ(clauses(*in), dimacsSet({{1, 3}, {1, 2, 3, 4}}));
    // One for the reduced clause, one for the binary clause with u1 it became.
    EXPECT_EQ(in->_universalChanges, changes + 2);
    EXPECT_EQ(in->success_for_all_reduction, 1u);
    // A second pass has nothing left to reduce.
    EXPECT_FALSE(in->forAllReduction());

    // 3 depends on no universal and (1 | 2 | 5) holds universals only, so reduction empties it.
    auto universal = make({{1, 2, 5}, {{3, {}}}, {{1, 2, 5}, {3, 1, -2}}});
    EXPECT_EQ(unsatMessage([&] { universal->forAllReduction(); }),
              "empty clause by for all reduction -> unsatisfiable");
}

TEST_F(PreproTest, BinaryContradictionsMakeUnits)
{
    // (-3 | 4) and (3 | 4) give 4 whichever value 3 takes.
    auto in = make({{1}, {{3, {1}}, {4, {1}}, {5, {1}}}, {{-3, 4}, {3, 4}, {-4, 5, 1}}});
    EXPECT_TRUE(in->findBinaryContradictions());
    EXPECT_EQ(pendingUnits(*in), (std::set<int>{4}));

    // The same pair of clauses, but their common literal is universal 1, so the unit is a verdict.
    auto universal = make({{1}, {{3, {1}}}, {{-3, 1}, {3, 1}}});
    EXPECT_EQ(unsatMessage([&] { universal->findBinaryContradictions(); }), "universal unit literal -> unsatisfiable");
}

TEST_F(PreproTest, SubsumptionByBinaryAndByNaryClauses)
{
    auto in = make({{}, {{3, {}}, {4, {}}, {5, {}}, {6, {}}}, {{3, 5}, {3, 4, 5}, {4, 5, 6}}});
    // (3 | 5) subsumes (3 | 4 | 5) but not (4 | 5 | 6), which lacks 3.
    EXPECT_TRUE(in->binarySubsumption());
    EXPECT_EQ(clauses(*in), dimacsSet({{3, 5}, {4, 5, 6}}));

    // The adding path keeps a clause that an earlier one subsumes.
    auto nary = make({{}, {{3, {}}, {4, {}}, {5, {}}, {6, {}}}, {{3, 4, 5}, {3, 4, 5, 6}}});
    EXPECT_EQ(nary->_nClauses, 2);
    EXPECT_TRUE(nary->subsumption());
    EXPECT_EQ(clauses(*nary), dimacsSet({{3, 4, 5}}));
    EXPECT_FALSE(nary->subsumption()) << "a second round compares nothing";
    // Only the first of the two calls removed a clause.
    EXPECT_EQ(nary->success_subsumption, 1u);
}

TEST_F(PreproTest, SimilarClausesAreResolved)
{
    const Formula three{{}, {{3, {}}, {4, {}}, {5, {}}}, {{3, 4, 5}, {3, -4, 5}}};
    auto in = make(three);
    // The two clauses differ only in the sign of 4, so resolving on 4 replaces both with (3 | 5).
    EXPECT_TRUE(in->findSimilarClauses());
    EXPECT_EQ(clauses(*in), dimacsSet({{3, 5}}));

    const Formula four{{}, {{3, {}}, {4, {}}, {5, {}}, {6, {}}}, {{3, 4, 5, 6}, {3, -4, 5, 6}}};
    auto longer = make(four);
    EXPECT_TRUE(longer->findSimilarClauses());
    EXPECT_EQ(clauses(*longer), dimacsSet({{3, 5, 6}}));
    EXPECT_EQ(longer->success_similar_clauses, 1u);

    // Differing in the first literal.
    auto first = make({{}, {{3, {}}, {4, {}}, {5, {}}}, {{-3, 4, 5}, {3, 4, 5}}});
    EXPECT_TRUE(first->findSimilarClauses());
    EXPECT_EQ(clauses(*first), dimacsSet({{4, 5}}));

    // These differ in two literals, so no single resolution merges them.
    auto none = make({{}, {{3, {}}, {4, {}}, {5, {}}}, {{3, 4, 5}, {-3, -4, 5}}});
    EXPECT_FALSE(none->findSimilarClauses());
}

TEST_F(PreproTest, DuplicateClausesLeaveTheLastCopy)
{
    auto in = make({{}, {{3, {}}, {4, {}}, {5, {}}}, {{3, 4, 5}}});
    qbf::Clause* copies[2];
    for (qbf::Clause*& copy : copies) {
        // Appended by hand: the adding path would refuse a duplicate.
        copy = new qbf::Clause(literals({3, 4, 5}));
        // The copy is linked at the tail and entered in the clause count and in each literal's
        // occurrence lists, so removeDuplicateClauses sees it like a loaded clause.
        copy->_prev = in->_lastClause;
        in->_lastClause->_next = copy;
        in->_lastClause = copy;
        ++in->_nClauses;
        for (std::uint64_t i = 0; i < copy->_size; ++i) in->info(copy->_lits[i]).addNaryClause(copy);
    }
    in->removeDuplicateClauses();
    // Three identical clauses leave one, and two removals are counted; the survivor is copies[1],
    // the last one appended.
    EXPECT_EQ(in->_nClauses, 1);
    EXPECT_EQ(in->_firstClause, copies[1]);
    EXPECT_EQ(in->success_remove_duplicates, 2u);
}
