// The library as its callers see it: this test links against the public
// headers alone, so a service missing from the boundary fails to build here.
// Functions are checked through their AIGER form, read back by the tests' own
// reader, never through the library's internals.
#include "pravix/graph.hpp"
#include "support/aiger_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

using pravix::EdgeRef;
using pravix::Graph;
using pravix::Literal;
using tt::Table;

namespace {

class PublicApi : public ::testing::Test {
protected:
    PublicApi() : g(Graph::create()) {
        g->toggleAutomaticFRAIGing(false);
        for (unsigned i = 0; i < 4; ++i)
            v.push_back(g->addVariable("x" + std::to_string(i)));
    }
    // Truth tables of the functions over x0..x3, from their binary AIGER form.
    std::vector<Table> tables(const std::vector<EdgeRef>& fs) {
        std::ostringstream out;
        EXPECT_TRUE(g->exportAIGER(out, fs, std::vector<std::string>(fs.size(), "f"), false));
        const aiger::File file = aiger::readBinary(out.str());
        EXPECT_EQ(file.error, "");
        return aiger::outputTables(file, 4);
    }
    Table table(const EdgeRef& f) { return tables({f})[0]; }

    std::unique_ptr<Graph> g;
    std::vector<EdgeRef> v;
};

// A function and the literals a query should find in it, in any order.
struct LiteralCase {
    const char* name;
    EdgeRef f;
    std::vector<Literal> literals;
};

std::vector<Literal> sorted(std::vector<Literal> l) {
    std::sort(l.begin(), l.end(), [](const Literal& a, const Literal& b) {
        return a.variable != b.variable ? a.variable < b.variable : a.negated < b.negated;
    });
    return l;
}

TEST_F(PublicApi, ConjunctionLiteralsAreTheLiteralsTheTopLevelAndTreeImplies) {
    const EdgeRef &x = v[0], &y = v[1], &z = v[2], &w = v[3];
    const LiteralCase cases[] = {
        {"true", g->constantTrue(), {}},
        {"false", g->constantFalse(), {}},
        {"literal", !x, {{0, true}}},
        {"two literals", x & !y, {{0, false}, {1, true}}},
        {"nested conjunction", x & ((!y) & (z & w)), {{0, false}, {1, true}, {2, false}, {3, false}}},
        // A disjunction below the top is an input, not a conjunction.
        {"stops at a disjunction", x & (z | w), {{0, false}}},
        {"negated conjunction", !(x & y), {}},
        {"disjunction", x | y, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sorted(c.f.conjunctionLiterals()), sorted(c.literals)) << c.name;
}

TEST_F(PublicApi, VariablePolaritiesListEveryOccurringSign) {
    const EdgeRef &x = v[0], &y = v[1], &z = v[2];
    const LiteralCase cases[] = {
        {"constant", g->constantFalse(), {}},
        {"literal", !y, {{1, true}}},
        {"monotone", x & !y, {{0, false}, {1, true}}},
        // x reaches the root through both inputs, with opposite signs.
        {"multiplexer", (x & y) | ((!x) & z), {{0, false}, {0, true}, {1, false}, {2, false}}},
        {"exclusive or", x ^ z, {{0, false}, {0, true}, {2, false}, {2, true}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sorted(c.f.variablePolarities()), sorted(c.literals)) << c.name;
}

TEST_F(PublicApi, InterpolationServicesWorkOnHandles) {
    const EdgeRef &x = v[0], &y = v[1], &z = v[2], &w = v[3];
    const EdgeRef f = (x & (y | z)) | ((!x) & (z ^ w));
    const EdgeRef care = y | w;

    bool failed = true;
    const EdgeRef small = g->dcmin(f, care, 1000, 10.0, &failed);
    ASSERT_FALSE(failed);
    const std::vector<Table> t = tables({f, care, small});
    EXPECT_TRUE(((t[0] ^ t[2]) & t[1]).isZero()) << "differs from f inside the care set";

    failed = true;
    const std::pair<EdgeRef, EdgeRef> sub = g->quantifierEliminationBySubstitution(f, x, 1000, 10.0, &failed);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(sub.first == f);
    // f[x := g] is exists x . f.
    const EdgeRef substituted = f.compose({x}, {sub.second});
    EXPECT_TRUE(table(substituted) == (table(f.cofactor(x)) | table(f.cofactor(!x))));
}

TEST_F(PublicApi, HybridQuantificationOnHandles) {
    const EdgeRef &x = v[0], &y = v[1], &z = v[2];
    EdgeRef q = (x & y) | ((!x) & z);
    g->bddQuantifyInplace(q, {x}, true, true, false, -1.0, nullptr);
    EXPECT_TRUE(table(q) == table(y | z));
}

} // namespace
