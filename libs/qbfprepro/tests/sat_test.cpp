// SAT-based constants and equivalences, and the trivial checks.
#include "fixture.hpp"

using namespace qbftest;

TEST_F(PreproTest, ConstantsBySatFixTheBackbone)
{
    // x by a SAT call, z at the top level afterwards; y is no constant.
    auto in = make({{1}, {{3, {}}, {4, {}}, {5, {}}, {6, {1}}}, {{3, 4}, {3, -4}, {-3, 5}, {6, 1, 4}}});
    // (3 | 4) and (3 | -4) leave 3 true in every model, and (-3 | 5) then forces 5, while 4 and 6
    // can still take either value, so exactly two constants are counted.
    EXPECT_TRUE(in->findConstantsBySAT(false, -1.0, true));
    EXPECT_EQ(pendingUnits(*in), (std::set<int>{3, 5}));
    EXPECT_EQ(in->success_find_constants_by_sat, 2u);
    in->unitPropagation();
    EXPECT_FALSE(in->findConstantsBySAT(false, -1.0, true)) << "nothing universal changed since the last call";
}

TEST_F(PreproTest, ConstantsBySatVerdicts)
{
    // Whichever value universal 1 takes, two of the four clauses reduce to (3) and (-3), so no
    // assignment satisfies the existential part.
    auto unsat = make({{1}, {{3, {1}}}, {{3, 1}, {-3, 1}, {3, -1}, {-3, -1}}});
    EXPECT_EQ(unsatMessage([&] { unsat->findConstantsBySAT(false, 20.0, true); }),
              "pure sat instance (findConstantsBySAT) is not satisfiable -> unsatisfiable");
    // satConstantRecord is process-wide and outlives an instance (the timeout test reads it after
    // one instance and relies on it in the next), so it is reset before the second formula.
    qbf::satConstantRecord() = qbf::SatConstantRecord();
    // Resolving (1 | 3) with (1 | -3) on 3 leaves the unit 1, and a universal unit is a verdict.
    auto universal = make({{1}, {{3, {1}}}, {{1, 3}, {1, -3}}});
    EXPECT_EQ(unsatMessage([&] { universal->findConstantsBySAT(false, 20.0, true); }),
              "universal unit literal -> unsatisfiable");
}

TEST_F(PreproTest, ConstantsBySatTimeOutSkipsLaterCalls)
{
    const Formula f{{}, {{3, {}}, {4, {}}}, {{3, 4}, {3, -4}}};
    auto in = make(f);
    // A time limit of 0.0 makes the call give up, and the shared record is expected to hold
    // timeoutState 2 afterwards.
    EXPECT_FALSE(in->findConstantsBySAT(false, 0.0, true));
    EXPECT_EQ(qbf::satConstantRecord().timeoutState, 2);
    auto later = make(f);
    // Raising _universalChanges rules out the early return for an unchanged formula, so the skip
    // that follows comes from the recorded timeout alone.
    ++later->_universalChanges;
    EXPECT_FALSE(later->findConstantsBySAT(false, 20.0, true));
    EXPECT_TRUE(later->_unit.empty());
    EXPECT_TRUE(later->findConstantsBySAT(true, 20.0, true)) << "binary-only calls still run";
}

TEST_F(PreproTest, EquivalencesBySatGroupEqualAndOppositeVariables)
{
    auto in = make({{}, {{3, {}}, {4, {}}, {5, {}}, {6, {}}}, {{-3, 4}, {3, -4}, {3, 5}, {-3, -5}, {4, 5, 6}}});
    // (-3 | 4) and (3 | -4) make 3 equal to 4, and (3 | 5) and (-3 | -5) make 5 equal to -3; both
    // 4 and 5 are replaced and leave the formula.
    EXPECT_TRUE(in->findEquivalencesBySAT());
    EXPECT_EQ(in->success_equivalences_by_sat, 2u);
    EXPECT_FALSE(in->info(L(4)).active());
    EXPECT_FALSE(in->info(L(5)).active());
}

TEST_F(PreproTest, TrivialChecks)
{
    const struct {
        Formula formula;
        std::string unsat;
        std::string sat;
    } cases[] = {
        {{{}, {{3, {}}, {4, {}}}, {{3, 4}, {-3, 4}, {3, -4}, {-3, -4}}},
         "pure sat instance (trivial falsity) is not satisfiable -> unsatisfiable", ""},
        {{{}, {{3, {}}, {4, {}}}, {{3, 4}, {-3, 4}}}, "",
         "no universal variables and pure sat instance (trivial falsity) is satisfiable -> satisfiable"},
        // (x | u), (-x | u'): no verdict.
        {{{1, 2}, {{3, {1, 2}}}, {{3, 1}, {-3, 2}}}, "", ""},
        // (x | y | u), (-x | u'): the existential portion is satisfiable.
        {{{1, 2}, {{3, {1, 2}}, {4, {1, 2}}}, {{3, 4, 1}, {-3, 2}}}, "",
         "existential portion (trivial truth) is satisfiable -> satisfiable"},
    };
    for (const auto& c : cases) {
        auto in = make(c.formula);
        std::string sat;
        // satMessage is nested inside unsatMessage so that either verdict, or none, is caught from
        // the one call; both strings stay empty when trivialChecks returns normally.
        const std::string unsat = unsatMessage([&] { sat = satMessage([&] { in->trivialChecks(); }); });
        EXPECT_EQ(unsat, c.unsat);
        EXPECT_EQ(sat, c.sat);
    }
}

TEST_F(PreproTest, TrivialTruthRecordsItsModelForSkolemFunctions)
{
    auto in = make({{1, 2}, {{3, {1, 2}}, {4, {1, 2}}}, {{3, 4, 1}, {-3, 2}}});
    EXPECT_FALSE(satMessage([&] { in->trivialChecks(); }).empty());
    // Setting the existentials 3 and 4 to constants satisfies the existential portion, and each
    // constant is pushed to the Skolem trail.
    EXPECT_EQ(trail.size(), 2u) << "one constant per existential";
}
