// Dependency sets, their reduction, the dependency schemes and blocked
// clauses, which all decide by dependency sets.
#include "fixture.hpp"

using namespace qbftest;

TEST_F(PreproTest, DependenciesAreSymmetricAndIgnoreInactiveVariables)
{
    auto in = make({{1, 2}, {{3, {}}, {4, {}}, {5, {}}}, {{3, 4, 1}, {-3, 4, 2}}});
    in->addDependency(3, 1);
    EXPECT_TRUE(in->depends(3, 1));
    EXPECT_TRUE(in->depends(1, 3));
    EXPECT_EQ(deps(*in, 1), (std::set<unsigned>{3}));
    in->addDependency(5, 1);  // 5 occurs in no clause
    EXPECT_TRUE(deps(*in, 5).empty());

    EXPECT_TRUE(in->dependenciesSubset(4, 2)) << "4 has no dependency";
    EXPECT_FALSE(in->dependenciesSubset(3, 2)) << "3 depends on 1";
    EXPECT_TRUE(in->dependenciesSubset(1, 3));
    EXPECT_TRUE(in->dependenciesSubset(4, 3));
    EXPECT_FALSE(in->dependenciesSubset(3, 4));
}

TEST_F(PreproTest, ReduceDependenciesKeepsOnlyConnectedOnes)
{
    // e3 and e4 depend on u1 and share no clause: both lose u1; e3 meets
    // both literals of u2 and keeps it.
    const Formula apart{{1, 2}, {{3, {1, 2}}, {4, {1}}}, {{1, 3}, {-1, 4}, {2, 3}, {-2, 3}}};
    auto in = make(apart);
    EXPECT_TRUE(in->reduceDependencies());
    EXPECT_EQ(deps(*in, 3), (std::set<unsigned>{2}));
    EXPECT_TRUE(deps(*in, 4).empty());
    EXPECT_EQ(in->success_reduced_dependencies, 2u);

    // (3 | 4) links them: the dependencies stay.
    const Formula linked{{1}, {{3, {1}}, {4, {1}}}, {{1, 3}, {-1, 4}, {3, 4}}};
    auto kept = make(linked);
    EXPECT_FALSE(kept->reduceDependencies());
    EXPECT_EQ(deps(*kept, 3), (std::set<unsigned>{1}));

    // An existential that occurs nowhere loses its dependencies as well.
    auto gone = make({{1}, {{3, {1}}, {4, {1}}}, {{1, 3, 5}, {-1, 3, 5}}});
    gone->addDependency(4, 1);
    gone->info(L(4))._used = true;
    gone->addDependency(4, 1);
    EXPECT_TRUE(gone->reduceDependencies());
    EXPECT_TRUE(deps(*gone, 4).empty());
}

TEST_F(PreproTest, DependencySchemesDecideByTheInstanceAndWriteTheCopy)
{
    // e3 is reached from u1 only through (u1 | e3 | x5), e4 from -u1 only,
    // and x5 joins both searches.
    const Formula joined{{1}, {{3, {1}}, {4, {1}}, {5, {1}}}, {{1, 3, 5}, {-1, 4, 5}}};
    auto in = make(joined);
    for (const bool rp : {false, true}) {
        qbf::DependencyTable copy = in->_depend;
        in->standardTriangleDep(rp, false, copy);
        EXPECT_EQ(copy[3], (std::set<unsigned>{1}));
        in->strictStandardQuadrangleDep(false, false, copy);
        EXPECT_EQ(copy, in->_depend);
    }

    // e3 is reached only from u1 and e4 only from -u1 (x6 depends on
    // nothing and joins no search): the triangle keeps both, the quadrangle
    // removes both.
    const Formula oneSided{{1}, {{3, {1}}, {4, {1}}}, {{1, 3, 6}, {-1, 4, 6}}};
    auto one = make(oneSided);
    qbf::DependencyTable triangle = one->_depend;
    EXPECT_FALSE(one->standardTriangleDep(false, false, triangle));
    qbf::DependencyTable quadrangle = one->_depend;
    EXPECT_TRUE(one->strictStandardQuadrangleDep(false, false, quadrangle));
    EXPECT_TRUE(quadrangle[3].empty());
    EXPECT_TRUE(quadrangle[1].empty());
    EXPECT_EQ(one->_depend[3], (std::set<unsigned>{1})) << "the instance's own sets stay";
    qbf::DependencyTable again = one->_depend;
    one->strictStandardQuadrangleDep(false, false, again);
    EXPECT_EQ(again, quadrangle);
    EXPECT_EQ(one->success_scheme_removed_dependencies, 4u);

    // An unconnected existential without the dependency gets it from the
    // inverse forms; a connected one does not.
    const Formula loose{{1}, {{3, {}}, {4, {1}}}, {{1, 4, 7}, {-1, 4, 7}, {3, 7, 8}}};
    auto inv = make(loose);
    qbf::DependencyTable added = inv->_depend;
    EXPECT_TRUE(inv->invStandardTriangleDep(false, false, added));
    EXPECT_EQ(added[3], (std::set<unsigned>{1}));
    EXPECT_EQ(added[8], (std::set<unsigned>{1})) << "x8 is in no clause with a searched literal";
    EXPECT_TRUE(added[7].empty()) << "x7 shares clauses with u1";
    EXPECT_EQ(added[1], (std::set<unsigned>{3, 4, 8}));
    EXPECT_EQ(inv->success_scheme_added_dependencies, 2u);

    qbf::Instance empty;
    empty.skolem_data_ptr = &trail;
    empty.load({{qbf::Existential, {0}}}, {});
    empty._depend.resize(1);
    qbf::DependencyTable none = empty._depend;
    EXPECT_FALSE(empty.standardTriangleDep(false, false, none));
    EXPECT_FALSE(empty.invStrictStandardQuadrangleDep(true, true, none));
}

TEST_F(PreproTest, BlockedClausesRespectDependencies)
{
    // (e | u), (-e | -u): blocked by e and -e exactly when e sees u.
    for (const bool sees : {true, false}) {
        const Formula f{{1}, {{3, sees ? std::vector<int>{1} : std::vector<int>{}}}, {{3, 1}, {-3, -1}}};
        auto in = make(f);
        EXPECT_EQ(in->detectBlockedClauses(false, false), sees);
        EXPECT_EQ(in->success_detected_blocked_clauses, sees ? 2u : 0u);
        EXPECT_EQ(in->removeBlockedClauses(), sees);
        EXPECT_EQ(in->success_removed_blocked_clauses, sees ? 2u : 0u);
        EXPECT_FALSE(in->removeBlockedClauses());
    }

    // A literal whose complement occurs nowhere blocks its clause; a clause
    // whose only candidates are universal is never blocked by them.
    auto pure = make({{1, 2}, {{3, {1, 2}}, {4, {1, 2}}}, {{3, 4, 1}, {-4, 1, 2}, {4, 2, -1}}});
    EXPECT_TRUE(pure->detectBlockedClauses(false, false));
    EXPECT_TRUE(pure->_firstClause->isBlocked());
    pure->removeBlockedClauses();
    EXPECT_EQ(pure->success_removed_blocked_clauses, 3u) << "after (3 4 1), the rest unblocks in turn";

    // A clash through an existential blocks only when its set is contained:
    // equal sets block both binary clauses, incomparable ones neither.
    for (const bool equal : {true, false}) {
        const Formula f{{1, 2},
                        {{3, {1}}, {4, equal ? std::vector<int>{1} : std::vector<int>{2}}},
                        {{3, 4}, {-3, -4}, {1, 2, 5, 6}}};
        auto in = make(f);
        in->detectBlockedClauses(false, false);
        EXPECT_EQ(in->_blockedImplications.size(), equal ? 2u : 0u);
    }
}

TEST_F(PreproTest, CoveredLiteralsNeedAClauseTheVariableSeesWhole)
{
    // (3 | 4) gains the covered literal 5 from its only resolution partner
    // (-3 | 5); (3 | 4 | 5) is then blocked by 5, whose one partner
    // (-5 | -4) clashes on 4. Without covered literals nothing is blocked.
    const Formula covered{{}, {{3, {}}, {4, {}}, {5, {}}}, {{3, 4}, {-3, 5}, {-5, -4}}};
    auto plain = make(covered);
    EXPECT_FALSE(plain->detectBlockedClauses(false, false));
    auto in = make(covered);
    EXPECT_TRUE(in->detectBlockedClauses(false, true));
    EXPECT_TRUE(in->isBlockedImplication(L(3), L(4)));

    // Universal 1, existentials 4 and 6 without dependencies: 4 is constant
    // and must be true where 1 is (-1 | 4); then -6, and (-4 | 6 | 1) fails
    // where 1 is false: unsatisfiable. The partner (1 | -4 | 6) of the clause
    // (-1 | 4) on 4 resolves to a tautology only through 1, which 4 cannot
    // read, so it does not leave -6 covered. (-1 | 4 | -6) would be blocked
    // by -6, and (-1 | 4) must not go with it.
    const Formula unsat{{1}, {{4, {}}, {6, {}}}, {{4, -6}, {-4, -6}, {-4, 6, 1}, {4, -1}}};
    for (const bool hidden : {false, true}) {
        auto dqbf = make(unsat);
        if (dqbf->detectBlockedClauses(hidden, true)) dqbf->removeBlockedClauses();
        EXPECT_EQ(clauses(*dqbf).count({-1, 4}), 1u) << (hidden ? "with" : "without") << " hidden literals";
    }
}

TEST_F(PreproTest, HiddenLiteralsTakePartInTheTestOnly)
{
    // K = (3 | 4 | 5). With the binary clause (6 | 3), hidden literal
    // addition adds -6 to K for the test, which the clause (6 | -5 | 7)
    // needs to make the resolvent on 5 tautological.
    const Formula f{{}, {{3, {}}, {4, {}}, {5, {}}, {6, {}}, {7, {}}}, {{3, 4, 5}, {6, 3}, {6, -5, 7}, {-6, -7, 3, 4}}};
    auto plain = make(f);
    auto hidden = make(f);
    plain->detectBlockedClauses(false, false);
    hidden->detectBlockedClauses(true, false);
    EXPECT_GE(hidden->success_detected_blocked_clauses, plain->success_detected_blocked_clauses);
    EXPECT_EQ(hidden->_firstClause->size(), 3u) << "added literals are taken out again";
}
