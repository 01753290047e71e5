// Hashing and local rules of the interpolant graph, and its text form.
#include <gtest/gtest.h>

#include <sstream>

#include "craig_test_util.hpp"
#include "simple_aig.hpp"

using fennic::SimpleAIG;
using fennic::SimpleAIGEdge;

// The table covers idempotence, contradiction and constant operands, with edge 0 as FALSE and edge
// 1 as TRUE. Each case must return an existing edge, which num_ands_ staying 0 confirms.
TEST(SimpleAIG, AndRulesAndHashing) {
    SimpleAIG g;
    const SimpleAIGEdge x = g.CreateVar(3), y = g.CreateVar(4);
    const SimpleAIGEdge F(0), T(1);
    struct Case { SimpleAIGEdge a, b, expected; };
    const Case cases[] = {
        {x, x, x}, {x, !x, F}, {!x, x, F}, {T, x, x}, {x, T, x}, {F, x, F}, {x, F, F}, {T, T, T}, {F, T, F},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, g.And(c.a, c.b)) << c.a.value() << " & " << c.b.value();
    EXPECT_EQ(0, g.num_ands_);

    const SimpleAIGEdge xy = g.And(x, !y);
    // Both operand orders must hash to the same node, and only the different pair (x, y) adds a
    // second node.
    EXPECT_EQ(xy, g.And(!y, x));
    EXPECT_EQ(1, g.num_ands_);
    EXPECT_FALSE(xy.isNegated());
    // Operands are stored ordered, the smaller edge first.
    const auto& node = g.nodes_[xy.getNodeIndex()];
    EXPECT_EQ(std::min(x.value(), (!y).value()), node.first);
    EXPECT_EQ(std::max(x.value(), (!y).value()), node.second);
    EXPECT_NE(xy, g.And(x, y));
    EXPECT_EQ(2, g.num_ands_);
}

// Two inputs with the same label 7 remain distinct nodes, and each stores its label with 0 as the
// second field.
TEST(SimpleAIG, InputsAreNotHashed) {
    SimpleAIG g;
    const SimpleAIGEdge a = g.CreateVar(7), b = g.CreateVar(7);
    EXPECT_NE(a, b);
    EXPECT_EQ(2, g.num_inputs_);
    EXPECT_EQ(std::make_pair(7, 0), g.nodes_[a.getNodeIndex()]);
    EXPECT_TRUE(SimpleAIG::isConstant(SimpleAIGEdge(0)));
    EXPECT_TRUE(SimpleAIG::isConstant(SimpleAIGEdge(1)));
    EXPECT_FALSE(SimpleAIG::isConstant(a));
}

TEST(SimpleAIG, MultiAndMultiOr) {
    SimpleAIG g;
    const SimpleAIGEdge x = g.CreateVar(0), y = g.CreateVar(1), z = g.CreateVar(2);
    // An empty conjunction is TRUE and an empty disjunction is FALSE. A single operand comes back
    // unchanged, and x OR !x folds to TRUE.
    EXPECT_EQ(SimpleAIGEdge(1), g.MultiAnd({}));
    EXPECT_EQ(SimpleAIGEdge(0), g.MultiOr({}));
    EXPECT_EQ(x, g.MultiAnd({x}));
    EXPECT_EQ(!y, g.MultiOr({!y}));
    EXPECT_EQ(SimpleAIGEdge(1), g.MultiOr({x, !x}));

    // Truth tables over the three inputs (labels 0..2 are variables 0..2).
    fennic_test::Tables t(3);
    // Both interpolant calls report into the same flag. Three variables give 8 truth-table rows,
    // so comparing the low byte checks every row.
    bool bad = false;
    const std::vector<int> labels{0, 1, 2};
    const auto tx = t.variable(0), ty = t.variable(1), tz = t.variable(2);
    const auto orTable = t.interpolant(g, g.MultiOr({x, !y, z}), labels, &bad);
    const auto andTable = t.interpolant(g, g.MultiAnd({x, !y, z}), labels, &bad);
    EXPECT_FALSE(bad);
    EXPECT_EQ((tx[0] | ~ty[0] | tz[0]) & 0xFF, orTable[0] & 0xFF);
    EXPECT_EQ((tx[0] & ~ty[0] & tz[0]) & 0xFF, andTable[0] & 0xFF);
}

TEST(SimpleAIG, ConeSize) {
    SimpleAIG g;
    const SimpleAIGEdge a = g.CreateVar(1), b = g.CreateVar(2), c = g.CreateVar(3);
    const SimpleAIGEdge ab = g.And(a, b);
    const SimpleAIGEdge shared = g.And(!g.And(ab, c), g.And(ab, !c));
    // Cone size counts the distinct nodes reached, inputs included. Constants count 0, negation
    // changes nothing, and ab counts a, b and ab itself, giving 3.
    EXPECT_EQ(0u, g.getConeSize(SimpleAIGEdge(0)));
    EXPECT_EQ(0u, g.getConeSize(SimpleAIGEdge(1)));
    EXPECT_EQ(1u, g.getConeSize(a));
    EXPECT_EQ(g.getConeSize(ab), g.getConeSize(!ab));
    EXPECT_EQ(3u, g.getConeSize(ab));
    // a, b, c, ab, two ANDs over ab and the root: ab is counted once.
    EXPECT_EQ(7u, g.getConeSize(shared));
}

TEST(SimpleAIG, PrintFormat) {
    SimpleAIG g;
    std::ostringstream t;
    g.print(SimpleAIGEdge(1), t);
    EXPECT_EQ("root TRUE\n", t.str());
    std::ostringstream f;
    g.print(SimpleAIGEdge(0), f);
    EXPECT_EQ("root FALSE\n", f.str());

    // Input v becomes node 1. The output shows its negation as "!1", followed by its line in "var(
    // label )" form.
    const SimpleAIGEdge v = g.CreateVar(7);
    std::ostringstream n;
    g.print(!v, n);
    EXPECT_EQ("root !1\n1 var( 7 )\n", n.str());

    const SimpleAIGEdge w = g.CreateVar(9);
    std::ostringstream a;
    // w is node 2, so the AND becomes node 3 and writes its operands as 1 and !2.
    g.print(g.And(v, !w), a);
    // The second operand's cone is written before the first one's.
    EXPECT_EQ("root 3\n3 and( 1 !2 )\n2 var( 9 )\n1 var( 7 )\n", a.str());
}

TEST(SimpleAIG, ParseRoundTripKeepsFunction) {
    SimpleAIG g;
    const SimpleAIGEdge x = g.CreateVar(0), y = g.CreateVar(1), z = g.CreateVar(2);
    const SimpleAIGEdge f = !g.And(g.And(x, !y), !g.And(!x, z));
    std::stringstream text;
    g.print(f, text);

    SimpleAIG h;
    // If parse kept the old contents, the graph would end with 4 inputs instead of 3.
    h.CreateVar(5); // parse replaces whatever the graph held
    const SimpleAIGEdge parsed = h.parse(text);
    fennic_test::Tables t(3);
    bool bad = false;
    const std::vector<int> labels{0, 1, 2};
    EXPECT_EQ(t.interpolant(g, f, labels, &bad), t.interpolant(h, parsed, labels, &bad));
    EXPECT_FALSE(bad);
    EXPECT_EQ(3, h.num_inputs_);

    // A FALSE root yields the constant and clears the inputs, even though a var line follows.
    std::istringstream falseText("root FALSE\n1 var( 3 )\n");
    EXPECT_EQ(SimpleAIGEdge(0), h.parse(falseText));
    EXPECT_EQ(0, h.num_inputs_);

    // Operands separated by a comma parse like blank-separated ones, and the root keeps its
    // negation.
    std::istringstream comma("root !3\n1 var( 0 )\n2 var( 1 )\n3 and( 1, !2 )\n");
    const SimpleAIGEdge c = h.parse(comma);
    EXPECT_TRUE(c.isNegated());
    EXPECT_EQ(1, h.num_ands_);
}

TEST(SimpleAIGDeathTest, MalformedTextAndInvalidEdges) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    SimpleAIG g;
    std::istringstream doubleBlank("root 1\n1 var(  3  )\n");
    // The doubled blanks produce extra empty fields when the line is split, so the four-field
    // check fails. A default edge fails isValid both in And and in getNodeIndex.
    EXPECT_DEATH(g.parse(doubleBlank), "sp.size\\(\\) == 4");
    EXPECT_DEATH(g.And(SimpleAIGEdge(), SimpleAIGEdge(0)), "isValid");
    EXPECT_DEATH(SimpleAIGEdge().getNodeIndex(), "isValid");
}

TEST(SimpleAIG, TextHelpers) {
    using fennic::split;
    // Every single blank separates fields, so consecutive or trailing blanks leave empty strings.
    // An empty input gives one empty field.
    EXPECT_EQ((std::vector<std::string>{"a", "", "b"}), split("a  b"));
    EXPECT_EQ((std::vector<std::string>{"a", ""}), split("a "));
    EXPECT_EQ((std::vector<std::string>{""}), split(""));
    EXPECT_EQ(12, fennic::string2int("12"));
    EXPECT_THROW(fennic::string2int("12x"), std::exception);
    // A label n reads as 2n, and a leading "!" adds 1, so "!4" is 9.
    EXPECT_EQ(9, fennic::negatedstring2int("!4"));
    EXPECT_EQ(8, fennic::negatedstring2int("4"));
}
