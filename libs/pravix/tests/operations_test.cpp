// Every Boolean operation of the graph library checked against truth tables
// computed independently, on random functions over up to 12 variables, under
// each combination of automatic FRAIGing, simulation vectors and quantifier
// scheduling.
#include "graph_functions.hpp"

#include <gtest/gtest.h>

using pravix::EdgeRef;
using pravix::InternalEdgeRef;
using pravix::Manager;
using pravix::Settings;
using tt::Table;

namespace {

// One parameter set for the Operations suite: the manager switches to apply, how many variables to
// create, the step count passed to tt::randomFunction, and the seed for the generator.
struct Config {
    const char* name;
    bool fraig;
    bool sim;
    int scheduling;
    unsigned vars;
    unsigned steps;
    unsigned seed;
    // Non-default settings: counterexample merging, a solver reset after
    // every check, no node replacement.
    bool merging = false;
    int satReset = 10;
    int nodeReplacement = Settings::NODE_REPLACEMENT_CONE_SIZE;
};

// Each entry becomes its own instantiation, named after its name field. Trailing fields keep their
// defaults unless listed, so "fraig-merging-reset" sets merging and satReset = 1 but keeps the
// default node replacement.
const Config configs[] = {
    {"fraig", true, true, Settings::SCHEDULING_NONE, 6, 25, 1},
    {"fraig-12", true, true, Settings::SCHEDULING_REMAINING_NODES, 12, 30, 2},
    {"strash-sim", false, true, Settings::SCHEDULING_NONE, 10, 40, 3},
    {"strash-nosim", false, false, Settings::SCHEDULING_MIN_DEPTH, 12, 60, 4},
    {"strash-nosim-small", false, false, Settings::SCHEDULING_REMAINING_NODES, 3, 12, 5},
    {"fraig-scheduled", true, true, Settings::SCHEDULING_MIN_DEPTH, 8, 30, 6},
    {"fraig-merging-reset", true, true, Settings::SCHEDULING_NONE, 12, 40, 7, true, 1},
    {"fraig-no-replacement", true, true, Settings::SCHEDULING_REMAINING_NODES, 10, 40, 8, false, 10,
     Settings::NODE_REPLACEMENT_NONE},
};

class Operations : public ::testing::TestWithParam<Config> {
protected:
    // Settings are applied before any variable is added. Variables are created in order, so
    // vars[i] is truth-table variable i, which every check against tt tables relies on. Seeding
    // from the config makes each instantiation draw the same functions on every run.
    void SetUp() override {
        const Config& c = GetParam();
        if (!c.fraig)
            m.toggleAutomaticFRAIGing(false);
        if (!c.sim)
            m.toggleSimCreation(false);
        m.settings().quantifier_scheduling = c.scheduling;
        m.settings().simvector_merging = c.merging;
        m.settings().sat_reset = c.satReset;
        m.settings().node_replacement = c.nodeReplacement;
        for (unsigned i = 0; i < c.vars; ++i)
            vars.push_back(m.addVariable(""));
        rng.seed(c.seed);
    }
    // Clearing the vector destroys the test's variable handles before the integrity check. The
    // check runs only in configurations with simulation vectors.
    void TearDown() override {
        vars.clear();
        if (GetParam().sim)
            m.checkIntegrity();
    }
    unsigned n() const { return GetParam().vars; }
    tt::Function fn() { return tt::randomFunction(rng, vars, GetParam().steps); }
    // Returns a variable index in [0, n()), used to pick the variable to cofactor, substitute or
    // quantify.
    unsigned pick() { return static_cast<unsigned>(rng() % n()); }
    // Compares the edge's truth table, evaluated over all n() variables, with the independently
    // computed table.
    void expectTable(const EdgeRef& e, const Table& t, const char* what) {
        EXPECT_TRUE(tt::evaluate(e, n()) == t) << what;
    }

    Manager m;
    std::vector<EdgeRef> vars;
    std::mt19937 rng;
};

TEST_P(Operations, ConnectivesMatchTruthTables) {
    for (int round = 0; round < 10; ++round) {
        const tt::Function f = fn(), g = fn(), h = fn();
        expectTable(f.edge, f.table, "construction");
        expectTable(f.edge & g.edge, f.table & g.table, "and");
        expectTable(f.edge | g.edge, f.table | g.table, "or");
        expectTable(f.edge ^ g.edge, f.table ^ g.table, "xor");
        expectTable(f.edge.equivalence(g.edge), ~(f.table ^ g.table), "xnor");
        expectTable(f.edge.ite(g.edge, h.edge), (f.table & g.table) | (~f.table & h.table), "ite");
        expectTable(!f.edge, ~f.table, "not");
        // The list holds f and its complement, so the conjunction must be constant false, which is
        // the all-zero Table(n()).
        expectTable(m.And({f.edge, g.edge, h.edge, !f.edge.notIf(false)}), Table(n()), "and vector");
        expectTable(m.Or({f.edge, g.edge, h.edge}), f.table | g.table | h.table, "or vector");
    }
}

TEST_P(Operations, SubstitutionMatchesTruthTables) {
    for (int round = 0; round < 10; ++round) {
        const tt::Function f = fn(), g = fn(), h = fn();
        // j differs from i whenever n() > 1, because the offset 1 + rng() % (n() - 1) lies in [1,
        // n() - 1]. For example, with n() = 3, i = 2 and rng() % 2 = 1, j = (2 + 2) % 3 = 1. When
        // n() is 1 the divisor falls back to 1, so j equals i and no modulo by zero happens.
        const unsigned i = pick(), j = (i + 1 + static_cast<unsigned>(rng() % (n() - 1 ? n() - 1 : 1))) % n();
        expectTable(f.edge.cofactor(vars[i]), f.table.cofactor(i, true), "cofactor x");
        expectTable(f.edge.cofactor(!vars[i]), f.table.cofactor(i, false), "cofactor !x");
        // The i == j branch only matters when n() is 1. No config has n() = 1, since the smallest
        // uses 3 variables.
        expectTable(f.edge.cofactor(std::vector<EdgeRef>{!vars[i], vars[j]}),
                    i == j ? f.table.cofactor(i, false) : f.table.cofactor(i, false).cofactor(j, true), "cofactor vector");
        // The substitution, swap and cofactor-vector checks below need two distinct variables.
        if (i == j)
            continue;
        expectTable(f.edge.compose({vars[i], vars[j]}, {g.edge, h.edge}), f.table.compose({i, j}, {g.table, h.table}),
                    "compose");
        // Substituting for a complemented variable stores the complemented replacement.
        expectTable(f.edge.compose({!vars[i]}, {g.edge}), f.table.compose({i}, {~g.table}), "compose !x");
        // The swap works on internal references and is wrapped back into a handle through the
        // external reference table. Its expected table is the simultaneous substitution x_i :=
        // x_j, x_j := x_i.
        const InternalEdgeRef swapped =
            f.edge.getInternal().swapVariables({vars[i].getInternal()}, {vars[j].getInternal()});
        expectTable(EdgeRef(m.extRefTable(), swapped),
                    f.table.compose({i, j}, {Table::var(n(), j), Table::var(n(), i)}), "swap");
        // One substitution is applied to three functions at once. The constant-true entry must
        // stay true because it has no occurrence of x_i.
        const std::vector<EdgeRef> composed = m.vectorCompose({f.edge, g.edge, m.constantTrue()}, {vars[i]}, {h.edge});
        expectTable(composed[0], f.table.compose({i}, {h.table}), "vectorCompose 0");
        expectTable(composed[1], g.table.compose({i}, {h.table}), "vectorCompose 1");
        EXPECT_TRUE(composed[2].isOne());
        // Only entry 1 is checked, against g's positive cofactor on x_j, so the second result
        // belongs to g with vars[j] taken as true.
        const std::vector<InternalEdgeRef> cof =
            InternalEdgeRef::cofactors({f.edge.getInternal(), g.edge.getInternal()}, vars[j].getInternal());
        expectTable(EdgeRef(m.extRefTable(), cof[1]), g.table.cofactor(j, true), "cofactors");
    }
}

TEST_P(Operations, QuantificationMatchesTruthTables) {
    // Existential quantification by Shannon expansion: the OR of both cofactors, applied once per
    // listed variable. forall below uses AND instead.
    auto exists = [](Table t, const std::vector<unsigned>& vs) {
        for (unsigned v : vs)
            t = t.cofactor(v, false) | t.cofactor(v, true);
        return t;
    };
    auto forall = [](Table t, const std::vector<unsigned>& vs) {
        for (unsigned v : vs)
            t = t.cofactor(v, false) & t.cofactor(v, true);
        return t;
    };
    for (int round = 0; round < 8; ++round) {
        const tt::Function f = fn();
        const unsigned i = pick();
        expectTable(f.edge.existentialQ(vars[i]), exists(f.table, {i}), "exists x");
        expectTable(f.edge.universalQ(vars[i]), forall(f.table, {i}), "forall x");
        std::vector<unsigned> vs;
        std::vector<EdgeRef> handles;
        // Picks up to three variables with stride 2 from i. For example, n() = 3 and i = 1 give 1,
        // 0, 2, and n() = 12 and i = 11 give 11, 1, 3.
        for (unsigned k = 0; k < 3 && k < n(); ++k) {
            vs.push_back((i + 2 * k) % n());
            handles.push_back(vars[vs.back()]);
        }
        expectTable(f.edge.existentialQ(handles), exists(f.table, vs), "exists vector");
        expectTable(f.edge.universalQ(handles), forall(f.table, vs), "forall vector");

        // The in-place variants overwrite the reference they are given, so it is reset to f before
        // each call.
        InternalEdgeRef inplace = f.edge.getInternal();
        const std::vector<InternalEdgeRef> internal = pravix::toInternalVector(handles);
        m.universalQInplace(inplace, internal);
        expectTable(EdgeRef(m.extRefTable(), inplace), forall(f.table, vs), "forall in place");
        inplace = f.edge.getInternal();
        m.existentialQInplace(inplace, internal);
        expectTable(EdgeRef(m.extRefTable(), inplace), exists(f.table, vs), "exists in place");
        inplace = f.edge.getInternal();
        m.existentialQInplace(inplace, vars[i].getInternal(), false);
        expectTable(EdgeRef(m.extRefTable(), inplace), exists(f.table, {i}), "exists one in place");
    }
}

// gtest parameter names may hold only letters, digits and underscores, so '-' becomes '_', turning
// "fraig-12" into "fraig_12".
INSTANTIATE_TEST_SUITE_P(Configs, Operations, ::testing::ValuesIn(configs),
                         [](const ::testing::TestParamInfo<Config>& info) {
                             std::string s = info.param.name;
                             for (char& c : s)
                                 if (c == '-')
                                     c = '_';
                             return s;
                         });

// Edge cases of substitution and quantification that the random suite does
// not hit on purpose.
TEST(Substitution, EdgeCases) {
    // x, y and z are created in this order, so they are table variables 0, 1 and 2 in the
    // evaluations below.
    Manager m;
    const EdgeRef x = m.addVariable("x"), y = m.addVariable("y"), z = m.addVariable("z");
    const EdgeRef f = x & y;
    // A variable outside the support returns f itself (checkSupport).
    EXPECT_TRUE(f.cofactor(z) == f);
    // Cofactoring a variable by itself gives true, and by its complement gives false. The
    // complemented variable cofactored by x is false.
    EXPECT_TRUE(x.cofactor(x).isOne());
    EXPECT_TRUE(x.cofactor(!x).isZero());
    EXPECT_TRUE((!x).cofactor(x).isZero());
    // Simultaneous substitution: x by (x OR z) keeps the new x.
    const EdgeRef composed = f.compose({x}, {x | z});
    // With x replaced by x OR z in x AND y, the expected table is (x OR z) AND y over three
    // variables.
    EXPECT_EQ(tt::evaluate(composed, 3), (tt::Table::var(3, 0) | tt::Table::var(3, 2)) & tt::Table::var(3, 1));
    // Swapping x and y in x AND NOT y must give y AND NOT x.
    const InternalEdgeRef swapped = (x & !y).getInternal().swapVariables({x.getInternal()}, {y.getInternal()});
    EXPECT_EQ(tt::evaluate(swapped, 3), tt::Table::var(3, 1) & ~tt::Table::var(3, 0));
    EXPECT_TRUE(x.existentialQ(x).isOne());
    EXPECT_TRUE((!x).existentialQ(x).isOne());
    EXPECT_TRUE(x.universalQ(x).isZero());
    EXPECT_TRUE(f.existentialQ(x) == y);
    // An empty variable list quantifies nothing, so f comes back unchanged. A constant is likewise
    // unaffected by quantifying x.
    EXPECT_TRUE(f.existentialQ(std::vector<EdgeRef>{}) == f);
    EXPECT_TRUE(m.constantTrue().existentialQ(x).isOne());
    // composeZ on a listed variable returns its replacement; on its
    // complement the complement of the replacement with Z negated.
    const InternalEdgeRef zr = x.getInternal().composeZ({x.getInternal()}, {(y & z).getInternal()}, z.getInternal());
    EXPECT_EQ(tt::evaluate(zr, 3), tt::Table::var(3, 1) & tt::Table::var(3, 2));
    const InternalEdgeRef zn = (!x).getInternal().composeZ({x.getInternal()}, {(y & z).getInternal()}, z.getInternal());
    // Following the rule above, the replacement y AND z with z negated becomes y AND NOT z, and
    // the result is its complement.
    EXPECT_EQ(tt::evaluate(zn, 3), ~(tt::Table::var(3, 1) & ~tt::Table::var(3, 2)));
}

} // namespace
