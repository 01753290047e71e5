// Clauses, literal records and verdict exceptions.
#include "fixture.hpp"

#include <sstream>

using namespace qbftest;

TEST(Clause, NormalisationSortsMergesAndDetectsTautologies)
{
    // Literals 2 and 3 are L(1) and L(-1), one variable with both signs, so the constructor
    // reduces the clause to size 0 with signature 0 instead of keeping a tautology.
    const qbf::Clause tautology({L(1), L(-1), L(2)});
    EXPECT_EQ(tautology.size(), 0u);
    EXPECT_EQ(tautology._signature, 0u);

    // Construction sorts ascending and drops the repeated 5; the signature ORs one bit per
    // literal, here bits 3 and 5.
    const qbf::Clause merged({5, 3, 5});
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0], 3);
    EXPECT_EQ(merged[1], 5);
    EXPECT_EQ(merged._signature, (1u << 3) | (1u << 5));

    const qbf::Clause unit(std::vector<int>{7});
    EXPECT_EQ(unit.size(), 1u);
    EXPECT_EQ(unit._signature, 1u << 7);

    // An empty literal list throws an UNSATException, caught here through its TimedException base,
    // with time -1.0.
    try {
        qbf::Clause empty(std::vector<int>{});
        FAIL() << "an empty clause is a verdict";
    } catch (const qbf::TimedException& e) {
        EXPECT_STREQ(e.what(), "adding empty clause -> unsatisfiable");
        EXPECT_EQ(e.time(), -1.0);
        EXPECT_NE(dynamic_cast<const qbf::UNSATException*>(&e), nullptr);
    }
}

TEST(Clause, SubsumptionEqualityAndSigns)
{
    const qbf::Clause abc({L(1), L(2), L(3)});
    const qbf::Clause abcd({L(1), L(2), L(3), L(4)});
    const qbf::Clause ab({L(1), L(2)});
    // A clause subsumes another when all its literals occur there, so equal clauses subsume each
    // other and a longer clause never subsumes a shorter one.
    EXPECT_TRUE(abc.subsumes(abc));
    EXPECT_TRUE(abc.subsumes(abcd));
    EXPECT_FALSE(abcd.subsumes(abc));
    EXPECT_FALSE(abc.subsumes(ab));
    EXPECT_TRUE(ab.subsumes(abc));

    // Literals 2 and 66 share a signature bit: the merge decides.
    const qbf::Clause low({2, 10});
    const qbf::Clause high({10, 66, 70});
    // The signature check passes, yet the literal merge rejects it because 2 is missing from high.
    EXPECT_EQ(low._signature & high._signature, low._signature);
    EXPECT_FALSE(low.subsumes(high));

    const qbf::Clause flipped({L(1), L(-2), L(3)});
    // Sorting at construction makes equality independent of input order.
    EXPECT_TRUE(abc == qbf::Clause({L(3), L(2), L(1)}));
    EXPECT_FALSE(abc == flipped);
    // sameVariables ignores signs, while operator== and literalSign tell L(2) from L(-2).
    EXPECT_TRUE(abc.sameVariables(flipped));
    EXPECT_EQ(flipped.literalSign(L(2)), -1);
    EXPECT_EQ(flipped.literalSign(L(3)), 1);
    EXPECT_EQ(flipped.literalSign(L(9)), 0);
    EXPECT_EQ(flipped.countPositive(), 2);
    EXPECT_EQ(flipped.countNegative(), 1);

    std::ostringstream out;
    out << flipped;
    // The stream prints DIMACS literals separated by single spaces.
    EXPECT_EQ(out.str(), "1 -2 3");
}

TEST(Clause, RemovingLiteralsKeepsOrderAndSignature)
{
    qbf::Clause c({L(1), L(2), L(3), L(4)});
    // Removal keeps the remaining literals in order and updates the signature, which then equals
    // that of a freshly built (3 | 4).
    c.removeLit(L(2));
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[1], L(3));
    c.removeLitAt(0);
    EXPECT_EQ(c[0], L(3));
    qbf::Clause expected({L(3), L(4)});
    EXPECT_EQ(c._signature, expected._signature);
}

TEST(LiteralInfo, ArraysGrowFourfoldAndRemoveByMovingTheLast)
{
    qbf::LiteralInfo record;
    EXPECT_TRUE(record.active());
    // The pair of literal and flag is the key: a repeat returns false, but the same literal with
    // the other flag is added.
    EXPECT_TRUE(record.addImplication(4, true));
    EXPECT_FALSE(record.addImplication(4, true));
    EXPECT_TRUE(record.addImplication(4, false));
    EXPECT_EQ(record._nImplications, 2u);
    EXPECT_EQ(record._maxImplications, 2u);
    record.addImplication(6, false);
    // The third entry grows capacity fourfold, 2 to 8, and the ninth grows it to 32.
    EXPECT_EQ(record._maxImplications, 8u);
    for (int l = 10; l < 16; ++l) record.addImplication(l, false);
    EXPECT_EQ(record._nImplications, 9u);
    EXPECT_EQ(record._maxImplications, 32u);

    // Removal moves the last entry, 15, into index 2, so order is not kept.
    record.removeImplication(6);
    EXPECT_FALSE(record.hasImplication(6));
    EXPECT_EQ(record._implications[2], 15) << "the last entry fills the gap";

    qbf::Clause a({2, 4, 6});
    qbf::Clause b({2, 4, 8});
    record.addNaryClause(&a);
    record.addNaryClause(&b);
    // removeDeadClauses drops every stored clause with _dead set.
    b._dead = true;
    record.removeDeadClauses();
    ASSERT_EQ(record._nNaryClauses, 1u);
    EXPECT_EQ(record._naryClauses[0], &a);
    record.clearNaryClauses(true);
    EXPECT_EQ(record._naryClauses, nullptr);
}

TEST(Printing, ValuesAndQuantors)
{
    std::ostringstream out;
    // Quantor letters carry no separator of their own.
    out << qbf::LTrue << ' ' << qbf::LFalse << ' ' << qbf::LUnknown << ' ' << qbf::Existential << qbf::Universal;
    EXPECT_EQ(out.str(), "True False Unknown ea");
    EXPECT_TRUE(qbf::toBool(qbf::LTrue));
    EXPECT_EQ(qbf::toLBool(false), qbf::LFalse);
}
