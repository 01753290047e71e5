// The instance store: loading, adding and removing clauses, replacement,
// unit propagation, read-back and statistics.
#include "fixture.hpp"

#include <sstream>

using namespace qbftest;

namespace {

// e1, e2, ... existentials depending on both universals 1 and 2.
Formula existentials(std::vector<int> vars, std::vector<std::vector<int>> clauses)
{
    // Universals 1 and 2 are declared first, then each listed variable gets the dependency set {1,
    // 2}.
    Formula f{{1, 2}, {}, std::move(clauses)};
    for (const int v : vars) f.existentials.push_back({v, {1, 2}});
    return f;
}

} // namespace

TEST_F(PreproTest, LoadSetsLevelsAndLeavesUnusedSlotsInactive)
{
    auto in = make({{1, 2}, {{3, {1}}, {4, {2}}}, {{1, 3, 4}, {-2, 3}}});
    // _variables is one past the largest variable, 4; slot 0 gets level 1 like the existentials
    // but is never marked used.
    EXPECT_EQ(in->_variables, 5);
    EXPECT_EQ(in->info(L(1))._level, 0);
    EXPECT_EQ(in->info(L(3))._level, 1);
    EXPECT_EQ(in->info(L(0))._level, 1);
    EXPECT_FALSE(in->info(L(0))._used);
    // The prefix lists universals in declaration order and maps each existential to its dependency
    // set.
    const auto prefix = in->getDQBFPrefix();
    EXPECT_EQ(prefix.first, (std::vector<unsigned>{1, 2}));
    ASSERT_EQ(prefix.second.size(), 2u);
    EXPECT_EQ(prefix.second.at(3), (std::set<unsigned>{1}));

    qbf::Instance levels;
    levels.skolem_data_ptr = &trail;
    levels.load({{qbf::Existential, {1}}, {qbf::Existential, {2}}, {qbf::Universal, {3}}}, {});
    // Existentials in a block before any universal get level -1; the first universal block is
    // level 0.
    EXPECT_EQ(levels.info(L(1))._level, -1);
    EXPECT_EQ(levels.info(L(2))._level, -1);
    EXPECT_EQ(levels.info(L(3))._level, 0);
}

TEST_F(PreproTest, LoadCoversVariablesNoBlockDeclares)
{
    // Variable 9 occurs in a clause only: the tables still reach it, and it
    // is an outermost existential.
    auto in = make({{1}, {{2, {1}}}, {{1, 2, 9}, {-2, 9}}});
    // 9 occurs only in clauses yet the tables are sized to reach it, and it is treated as an
    // existential.
    EXPECT_EQ(in->_variables, 10);
    EXPECT_EQ(in->info(L(9))._quantor, qbf::Existential);
    EXPECT_TRUE(in->info(L(9)).active());
    EXPECT_EQ(clauses(*in), dimacsSet({{1, 2, 9}, {-2, 9}}));
}

TEST_F(PreproTest, LoadDropsTautologiesAndStopsAtAnEmptyClause)
{
    // (1 | -1) is a tautology and is not stored.
    auto in = make({{}, {{1, {}}, {2, {}}}, {{1, -1}, {1, 2}}});
    EXPECT_EQ(clauses(*in), dimacsSet({{1, 2}}));

    qbf::Instance broken;
    broken.skolem_data_ptr = &trail;
    const std::string message = unsatMessage([&] {
        // Loading stops at the empty second clause, so only (1 | 2 | 3) is stored and the third
        // clause is never read.
        broken.load({{qbf::Existential, {1, 2, 3, 4, 5, 6}}}, {literals({1, 2, 3}), {}, literals({4, 5, 6})});
    });
    EXPECT_EQ(message, "empty clause in matrix -> unsatisfiable");
    EXPECT_EQ(broken._nClauses, 1);
}

TEST_F(PreproTest, UnitOnlyVariableIsInactiveButFixedByPropagation)
{
    // The unit clause (3) is queued as a pending unit rather than stored, so 3 has no occurrence
    // and is not marked used until propagation fixes it.
    auto in = make(existentials({3, 4}, {{3}, {4, 1, 2}}));
    EXPECT_FALSE(in->info(L(3))._used);
    EXPECT_EQ(pendingUnits(*in), (std::set<int>{3}));
    EXPECT_TRUE(in->unitPropagation());
    EXPECT_EQ(in->info(L(3))._value, qbf::LTrue);
}

TEST_F(PreproTest, AddBinaryCases)
{
    auto in = make(existentials({3, 4, 5}, {{3, 4, 5}}));
    // Complementary literals form a tautology, which is refused.
    EXPECT_FALSE(in->addBinary(L(3), L(-3)));
    EXPECT_TRUE(in->addBinary(L(3), L(4)));
    // The same clause in the other order is a duplicate and is refused, leaving one binary clause.
    EXPECT_FALSE(in->addBinary(L(4), L(3)));
    EXPECT_EQ(in->countBinaryClauses(), 1);
    // (5 | 5) collapses to the unit 5, which is accepted.
    EXPECT_TRUE(in->addBinary(L(5), L(5)));
    EXPECT_EQ(pendingUnits(*in), (std::set<int>{5}));
    EXPECT_EQ(unsatMessage([&] { in->addBinary(L(1), L(-2)); }),
              "addBinary: both literals of a binary clause are universal -> unsatisfiable");

    // An existential outer to the universal: the universal literal goes.
    qbf::Instance outer;
    outer.skolem_data_ptr = &trail;
    // Prefix E1 A2 E3: 1 is outside the scope of 2, 3 is inside it.
    outer.load({{qbf::Existential, {1}}, {qbf::Universal, {2}}, {qbf::Existential, {3}}}, {});
    outer._depend.resize(4);
    const int changes = outer._universalChanges;
    // 1 cannot see 2, so (1 | 2) loses 2 and becomes the unit 1.
    EXPECT_TRUE(outer.addBinary(L(1), L(2)));
    EXPECT_EQ(pendingUnits(outer), (std::set<int>{1}));
    // 3 sees 2, so (3 | -2) is kept as the implication -3 -> -2.
    EXPECT_TRUE(outer.addBinary(L(3), L(-2)));
    EXPECT_TRUE(outer.info(L(-3)).hasImplication(L(-2)));
    // One change for reducing 2 away in the first call and one for the binary clause holding -2 in
    // the second.
    EXPECT_EQ(outer._universalChanges, changes + 2);
}

TEST_F(PreproTest, AddNaryKeepsOneCopyAndDeletesWhatItSubsumes)
{
    // The later (3 | 4 | 5) subsumes the earlier four-literal clause, which is deleted.
    auto in = make(existentials({3, 4, 5, 6}, {{3, 4, 5, 6}, {3, 4, 5}}));
    EXPECT_EQ(clauses(*in), dimacsSet({{3, 4, 5}}));
    // A permutation of the stored clause counts as a copy and is not added.
    in->addClause(new qbf::Clause(literals({5, 4, 3})), false);
    EXPECT_EQ(in->_nClauses, 1);
    in->addClause(new qbf::Clause(literals({3, 4, 5, -6})), false);
    EXPECT_EQ(in->_nClauses, 2) << "a subsumed clause is stored anyway";
}

TEST_F(PreproTest, ReplaceVariableRewritesEveryClauseKind)
{
    // x = 3 is replaced by r = 6.
    auto in = make(existentials({3, 4, 5, 6, 7}, {{3, 4, -6}, {3, 4, 6}, {3, 4, 5, 6}, {3, 5, 7}, {-3, -6}}));
    // With 3 read as 6: (6 | 4 | -6) is a tautology and goes, (3 | 4 | 6) becomes (4 | 6), which
    // subsumes (4 | 5 | 6), (3 | 5 | 7) becomes (5 | 6 | 7), and (-3 | -6) becomes the pending
    // unit -6.
    in->replaceVariable(L(3), L(6));
    EXPECT_EQ(clauses(*in), dimacsSet({{4, 6}, {4, 5, 6}, {5, 6, 7}}));
    EXPECT_EQ(pendingUnits(*in), (std::set<int>{-6}));
    EXPECT_FALSE(in->info(L(3)).active());
    ASSERT_EQ(trail.size(), 1u) << "the replacement is recorded";

    // A negative literal replaced: the record says what the positive one equals.
    auto neg = make(existentials({3, 4, 5}, {{-3, 4, 5}}));
    // -3 read as 5 turns (-3 | 4 | 5) into (5 | 4 | 5), which collapses to (4 | 5).
    neg->replaceVariable(L(-3), L(5));
    EXPECT_EQ(clauses(*neg), dimacsSet({{4, 5}}));
}

TEST_F(PreproTest, PushUnitVerdicts)
{
    auto in = make(existentials({3, 4}, {{3, 4, 1}}));
    // A unit already pending is refused, and its opposite while pending is a verdict.
    EXPECT_TRUE(in->pushUnit(L(3), false));
    EXPECT_FALSE(in->pushUnit(L(3), false));
    EXPECT_EQ(unsatMessage([&] { in->pushUnit(L(-3), false); }),
              "contradictionary unit clause in unprocessed unit set -> unsatisfiable");
    in->unitPropagation();
    // After propagation the literal is fixed, so a repeat is refused and its opposite gives a
    // different verdict message.
    EXPECT_FALSE(in->pushUnit(L(3), false));
    EXPECT_EQ(unsatMessage([&] { in->pushUnit(L(-3), false); }), "contradictionary unit literals -> unsatisfiable");
    EXPECT_EQ(unsatMessage([&] { in->pushUnit(L(1), false); }), "universal unit literal -> unsatisfiable");
}

TEST_F(PreproTest, UnitPropagationShortensSatisfiesAndChains)
{
    const struct {
        std::vector<int> units;
        std::set<std::vector<int>> left;
        std::string verdict;
    } cases[] = {
        // (-3 | -4 | 5) becomes the unit 5.
        {{3, 4}, dimacsSet({{-6, 7, 8, 9}, {-7, 8}}), ""},
        {{3, 4, -5}, {}, "empty clause generated by unit propagation -> unsatisfiable"},
        // Satisfied clauses go.
        {{3, 5}, dimacsSet({{-6, 7, 8, 9}, {-7, 8}}), ""},
        // A four-literal clause shortened to three stays n-ary.
        {{6}, dimacsSet({{-3, -4, 5}, {7, 8, 9}, {-7, 8}}), ""},
        // A unit reaches its binary partner in the same call.
        {{7}, dimacsSet({{-3, -4, 5}}), ""},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh instance. With {3, 4}, (-3 | -4 | 5) yields the unit 5,
        // which is propagated in the same call, and with -5 also pushed that clause becomes empty.
        auto in = make(existentials({3, 4, 5, 6, 7, 8, 9}, {{-3, -4, 5}, {-6, 7, 8, 9}, {-7, 8}}));
        for (const int u : c.units) in->pushUnit(L(u), false);
        EXPECT_EQ(unsatMessage([&] { in->unitPropagation(); }), c.verdict);
        if (!c.verdict.empty()) continue;
        // Propagation drains the pending queue completely.
        EXPECT_TRUE(in->_unit.empty());
        EXPECT_EQ(clauses(*in), c.left) << c.units[0];
    }
    auto in = make(existentials({3}, {{3, 1, 2}}));
    // With nothing pending the call reports no change and leaves the success count at zero.
    EXPECT_FALSE(in->unitPropagation());
    EXPECT_EQ(in->success_unit_propagation, 0u);
}

TEST_F(PreproTest, UnitThroughABinaryClauseToAUniversalIsAVerdict)
{
    auto in = make(existentials({3}, {{-3, 1}, {3, 1, 2}}));
    in->pushUnit(L(3), false);
    // The unit 3 turns (-3 | 1) into the universal unit 1.
    EXPECT_EQ(unsatMessage([&] { in->unitPropagation(); }), "universal unit literal -> unsatisfiable");
    EXPECT_EQ(in->success_unit_propagation, 0u) << "a verdict leaves the count";
    // The elapsed time is recorded even when the call ends in a verdict.
    EXPECT_GE(in->time_unit_propagation, 0.0);
}

TEST_F(PreproTest, UnitRecordsAreMadeWhenTheUnitLeavesTheFormula)
{
    // 4 is replaced by 3 while the unit 3 is pending: the unit's record must
    // come later on the trail than the replacement's, since the replay goes
    // from the newest record to the oldest.
    auto in = make(existentials({3, 4, 5}, {{3, 4, 5}}));
    in->pushUnit(L(3), false);
    // Pushing a unit records nothing; its record is made only when propagation applies it.
    EXPECT_TRUE(trail.empty());
    in->replaceVariable(L(4), L(3));
    in->unitPropagation();
    // The equivalence from replaceVariable is recorded first and the unit second, so a replay from
    // newest to oldest fixes 3 before 4 is set equal to it.
    ASSERT_EQ(trail.size(), 2u);
    EXPECT_NE(dynamic_cast<SkolemEquiv*>(trail.front().get()), nullptr);
    EXPECT_NE(dynamic_cast<SkolemUnitPure*>(trail.back().get()), nullptr);

    // A universal fixed as pure gets no record: it keeps its own input.
    trail.clear();
    auto pure = make(existentials({3}, {{1, 3, 2}, {-3, 2, 1}}));
    // The second argument marks the universal -1 as fixed as pure.
    pure->pushUnit(L(-1), true);
    pure->unitPropagation();
    EXPECT_TRUE(trail.empty());
}

TEST_F(PreproTest, ReadBackListsEachBinaryClauseOnce)
{
    auto in = make(existentials({3, 4, 5}, {{3, -1}, {3, 4, 5}}));
    const auto all = in->getClauses();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], (std::vector<int>{3, 6})) << "(x3 | -x1) with the smaller variable first";
    EXPECT_EQ(all[1], literals({3, 4, 5}));

    std::ostringstream summary;
    // The binary clause is counted once and the three-literal clause as one n-ary clause.
    in->printSummary(summary);
    EXPECT_EQ(summary.str(), "c #var=4 #unit=0 #binary=1 #nary=1\n") << "universal 2 occurs nowhere";
}

TEST_F(PreproTest, PrefixReadBackDropsInactiveUniversalsAndGateOutputs)
{
    auto in = make({{1, 2}, {{3, {1, 2}}, {4, {1}}}, {{3, 4, 2}, {-3, 4, -2}}});
    // 1 occurs in no clause, so it is inactive after load.
    EXPECT_FALSE(in->info(L(1))._used);
    in->info(L(4))._gate = in->info(L(-4))._gate = true;
    const auto prefix = in->getDQBFPrefix();
    EXPECT_EQ(prefix.first, (std::vector<unsigned>{2}));
    ASSERT_EQ(prefix.second.size(), 1u);
    // 4 is dropped as a gate output, 1 as inactive, and 3's dependency set shrinks from {1, 2} to
    // {2}.
    EXPECT_EQ(prefix.second.at(3), (std::set<unsigned>{2}));
}

TEST_F(PreproTest, WriterPrintsTheFormulaUnderItsOwnNumbers)
{
    auto in = make({{1}, {{2, {1}}, {3, {}}}, {{-1, 2}, {1, 2, 3}}});
    std::ostringstream out;
    in->write(out);
    // Header with variable and clause counts, the universal block, one dependency line per
    // existential, then the clauses.
    EXPECT_EQ(out.str(), "p cnf 3 2\na 1 0\nd 2 1 0\nd 3 0\n-1 2 0\n1 2 3 0\n");
}

TEST_F(PreproTest, FreshStatisticsAreZero)
{
    qbf::Instance in;
    std::ostringstream out;
    in.printSuccessStatistics(out);
    // A fresh instance prints every counter as zero; the fixed offset also fixes the text printed
    // before the unit propagation counter.
    EXPECT_EQ(out.str().find("success_unit_propagation 0\n"), 75u);
    EXPECT_EQ(out.str().find(" 1"), std::string::npos);
    std::ostringstream levels;
    auto loaded = make({{1}, {{3, {1}}}, {{-3, 1, 4}}});
    qbf::Clause clause(std::vector<int>{L(-3)});
    loaded->printClauseWithLevels(levels, &clause);
    // Each literal is printed with its quantifier letter and level: existential 3 at level 1.
    EXPECT_EQ(levels.str(), "{ -3e1 }");
}
