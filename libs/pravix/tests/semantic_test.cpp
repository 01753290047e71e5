// Semantic queries against truth tables, on functions over 20 variables that
// are true on so few assignments that their simulation vectors collide with
// the constants and with each other: only the SAT checks can tell them apart.
#include "graph_functions.hpp"

#include "satcore.hpp"

#include <gtest/gtest.h>

using pravix::EdgeRef;
using pravix::InternalEdgeRef;
using pravix::Manager;
using pravix::Node;
using pravix::VariableAssignment;
using tt::Table;

namespace {

constexpr unsigned N = 20;

struct SparseBuilder {
    std::mt19937 rng;
    const std::vector<EdgeRef>& vars;
    tt::Function cube(unsigned k) {
        tt::Function f{vars[0].notIf(false) | !vars[0], Table(N, true)};
        std::vector<unsigned> order(N);
        for (unsigned i = 0; i < N; ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), rng);
        for (unsigned i = 0; i < k; ++i) {
            const bool neg = rng() % 2;
            f.edge = f.edge & vars[order[i]].notIf(neg);
            f.table = f.table & (neg ? ~Table::var(N, order[i]) : Table::var(N, order[i]));
        }
        return f;
    }
    // An OR of a few long cubes, sometimes XOR-ed with another: true on a
    // handful of assignments out of 2^20.
    tt::Function sparse() {
        tt::Function f = cube(12 + rng() % 5);
        for (unsigned i = 0, c = 1 + rng() % 3; i < c; ++i) {
            const tt::Function g = cube(12 + rng() % 5);
            if (rng() % 3 == 0)
                f = {f.edge ^ g.edge, f.table ^ g.table};
            else
                f = {f.edge | g.edge, f.table | g.table};
        }
        return f;
    }
};

bool allCompletionsSatisfy(const VariableAssignment& a, const Table& t) {
    std::size_t mask = 0, value = 0;
    for (unsigned v = 0; v < t.vars; ++v) {
        const auto val = a.get(v);
        if (val == VariableAssignment::Unassigned)
            continue;
        mask |= std::size_t(1) << v;
        if (val == VariableAssignment::True)
            value |= std::size_t(1) << v;
    }
    for (std::size_t x = 0; x < t.bits(); ++x)
        if ((x & mask) == value && !t.get(x))
            return false;
    return true;
}

struct Mode {
    const char* name;
    bool fraig;
    bool sim;
};
const Mode modes[] = {{"fraig", true, true}, {"sim", false, true}, {"nosim", false, false}};

class Semantic : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        if (!GetParam().fraig)
            m.toggleAutomaticFRAIGing(false);
        if (!GetParam().sim)
            m.toggleSimCreation(false);
        for (unsigned i = 0; i < N; ++i)
            vars.push_back(m.addVariable(""));
    }
    Manager m;
    std::vector<EdgeRef> vars;
};

TEST_P(Semantic, QueriesAgreeWithTruthTables) {
    SparseBuilder b{std::mt19937(7), vars};
    unsigned collisions = 0;
    for (int round = 0; round < 12; ++round) {
        const tt::Function f = b.sparse(), g = b.sparse();
        ASSERT_TRUE(tt::evaluate(f.edge, N) == f.table);
        const pravix::Edge fe = f.edge.getInternal();
        if (!fe.isConstant() && fe.node()->hasSim() && (fe.node()->sim().isZero() || fe.node()->sim().isOne()))
            ++collisions;
        EXPECT_EQ(f.edge.isZeroSemantic(), f.table.isZero());
        EXPECT_EQ(f.edge.isOneSemantic(), f.table.isOne());
        EXPECT_EQ((!f.edge).isOneSemantic(), f.table.isZero());
        EXPECT_EQ(f.edge.equivalent(g.edge), f.table == g.table);
        EXPECT_EQ(f.edge.antivalent(!g.edge), f.table == g.table);
        // A structurally different form of f (De Morgan and a detour through
        // g) is proved equivalent, and a one-minterm change is refuted.
        const EdgeRef same = !(((!f.edge) | g.edge) & ((!f.edge) | (!g.edge)));
        EXPECT_TRUE(f.edge.equivalent(same));
        EXPECT_TRUE(f.edge.antivalent(!same));
        const tt::Function minterm = b.cube(N);
        const EdgeRef changed = f.edge ^ minterm.edge;
        EXPECT_FALSE(f.edge.equivalent(changed));
        EXPECT_TRUE((f.edge ^ changed).equivalent(minterm.edge));
        EXPECT_FALSE((f.edge ^ changed).isZeroSemantic());

        for (bool minimize : {false, true}) {
            const auto sat = (f.edge & !g.edge).satisfyingAssignment(minimize);
            const Table t = f.table & ~g.table;
            ASSERT_EQ(sat.first, !t.isZero());
            if (sat.first) {
                EXPECT_TRUE(allCompletionsSatisfy(sat.second, t));
            } else {
                EXPECT_EQ(sat.second.wordCount(), 0u);
            }
        }
    }
    if (GetParam().sim) {
        EXPECT_GT(collisions, 0u) << "the suite must exercise colliding simulation vectors";
    }
    vars.clear();
}

INSTANTIATE_TEST_SUITE_P(Modes, Semantic, ::testing::ValuesIn(modes),
                         [](const ::testing::TestParamInfo<Mode>& info) { return std::string(info.param.name); });

TEST(Semantic, ConstantsAndStructureAnswerWithoutSat) {
    Manager m;
    const EdgeRef x = m.addVariable("x"), y = m.addVariable("y");
    const auto before = pravix::Statistics::instance().satChecks;
    EXPECT_TRUE(m.constantFalse().isZeroSemantic());
    EXPECT_FALSE(m.constantTrue().isZeroSemantic());
    EXPECT_TRUE(m.constantTrue().isOneSemantic());
    EXPECT_TRUE(x.equivalent(x));
    EXPECT_FALSE(x.equivalent(!x));
    EXPECT_TRUE(x.antivalent(!x));
    // Variables are reduced from birth: never constant, never equal.
    EXPECT_FALSE(x.isZeroSemantic());
    EXPECT_FALSE(x.equivalent(y));
    EXPECT_EQ(pravix::Statistics::instance().satChecks, before);
    const auto c = m.constantTrue().satisfyingAssignment(true);
    EXPECT_TRUE(c.first);
    EXPECT_EQ(c.second.wordCount(), 0u);
    const auto xy = (x & y).satisfyingAssignment(false);
    ASSERT_TRUE(xy.first);
    EXPECT_EQ(xy.second.get(0), VariableAssignment::True);
    EXPECT_EQ(xy.second.get(1), VariableAssignment::True);
    const auto either = (x | y).satisfyingAssignment(true);
    ASSERT_TRUE(either.first);
    EXPECT_EQ((either.second.get(0) == VariableAssignment::Unassigned) +
                  (either.second.get(1) == VariableAssignment::Unassigned),
              1);
}

TEST(Redundancy, AgreesWithTruthTables) {
    Manager m;
    m.toggleAutomaticFRAIGing(false);
    std::vector<EdgeRef> vars;
    for (unsigned i = 0; i < 8; ++i)
        vars.push_back(m.addVariable(""));
    const EdgeRef x = vars[0], y = vars[1];
    const EdgeRef z = vars[2];
    // ((x AND y) AND z) OR ((x AND NOT y) AND z) does not depend on y; no
    // two-level rule sees that, so the graph keeps y.
    const EdgeRef f = ((x & y) & z) | ((x & !y) & z);
    ASSERT_TRUE(f.getInternal().node()->varInSupport(1));
    Node* fn = f.getInternal().node();
    const std::vector<Node*> none = m.findRedundantVariablesSAT(fn, {});
    EXPECT_TRUE(none.empty());
    const std::vector<Node*> red = m.findRedundantVariablesSAT(fn, {m.variableNode(0), m.variableNode(1), m.variableNode(2)});
    ASSERT_EQ(red.size(), 1u);
    EXPECT_EQ(red[0], m.variableNode(1));
    EXPECT_TRUE(m.isRedundantVariableSAT(fn, m.variableNode(1)));
    EXPECT_FALSE(m.isRedundantVariableSAT(fn, m.variableNode(0)));
    EXPECT_TRUE(m.isRedundantVariableSAT(fn, m.variableNode(5)));

    std::mt19937 rng(11);
    for (int round = 0; round < 10; ++round) {
        const tt::Function g = tt::randomFunction(rng, vars, 20);
        const pravix::Edge ge = g.edge.getInternal();
        if (ge.isConstant())
            continue;
        const std::vector<Node*> support = ge.node()->supportNodes();
        const std::vector<Node*> found = m.findRedundantVariablesSAT(ge.node(), support);
        std::vector<Node*> expected;
        for (Node* v : support)
            if (!g.table.dependsOn(static_cast<unsigned>(v->varIndex())))
                expected.push_back(v);
        EXPECT_EQ(found, expected);
        // Removal keeps the function. Its cone need not shrink: each
        // replacement only takes a node with a smaller cone of its own, and
        // which equivalences are found depends on the simulation classes.
        ge.node()->removeRedundantVariables(true);
        EXPECT_TRUE(tt::evaluate(g.edge, 8) == g.table);
    }
}

// A node is marked reduced only when its equivalence check covered every
// candidate. During in-place quantification the function being replaced is
// skipped as a candidate, so a new node equivalent to it must stay unmarked:
// otherwise two distinct reduced nodes would be declared non-equivalent
// without any check.
TEST(Semantic, SkippedCandidateLeavesNodeUnreduced) {
    Manager m;
    const EdgeRef x = m.addVariable("x"), y = m.addVariable("y"), z = m.addVariable("z");
    // C = AND(NOT A, NOT B) is created with FRAIGing on and is reduced; f = NOT C
    // computes y AND z without a node of that structure.
    const EdgeRef A = (x & y) & z, B = ((!x) & y) & z;
    InternalEdgeRef f = (A | B).getInternal();
    Node* C = f.node();
    ASSERT_TRUE(C->isReduced());
    EdgeRef keepA = A, keepB = B; // keep the cone alive so C can be rebuilt later
    ASSERT_EQ(C->refCount(), 1);
    m.existentialQInplace(f, x.getInternal(), true);
    // f is now the node AND(y, z), built while C was the excluded candidate.
    ASSERT_FALSE(f.isConstant());
    EXPECT_FALSE(f.node()->isReduced());
    // C is rebuilt from its live parents (a unique-table hit revives it).
    const EdgeRef again = A | B;
    ASSERT_EQ(again.getInternal().node(), C);
    EXPECT_TRUE(functionallyEquivalent(f, again.getInternal()));
    f.clear();
}

TEST(SatChecks, ProofsRefutationsAndModels) {
    Manager m;
    m.toggleAutomaticFRAIGing(false);
    const EdgeRef x = m.addVariable("x"), y = m.addVariable("y"), z = m.addVariable("z");
    const EdgeRef f = x & y;
    Node* n = f.getInternal().node();
    EXPECT_TRUE(m.satEqual(n, n));
    const auto queued = m._counterExamples.size();
    EXPECT_FALSE(m.satEqualNegated(n, n));
    ASSERT_EQ(m._counterExamples.size(), queued + 1);
    const VariableAssignment model = m.modelAssignment();
    EXPECT_NE(model.get(0), VariableAssignment::Unassigned);
    EXPECT_NE(model.get(1), VariableAssignment::Unassigned);
    EXPECT_EQ(model.get(2), VariableAssignment::Unassigned); // z is not encoded
    const auto vars = m._solver->nVars();
    m.createClauses(n); // encoded already: nothing new
    EXPECT_EQ(m._solver->nVars(), vars);
    // A NAND node on the parents of an existing AND node (a structural
    // duplicate, as in-place rewriting makes them): its variable is true
    // exactly when NOT (a AND b).
    const EdgeRef xz = x & z;
    Node* k = m.newNode(x.getInternal(), z.getInternal());
    k->setFlags(Node::Nand);
    k->_sim->assignAnd(*m.variableNode(0)->_sim, false, *m.variableNode(2)->_sim, false, true);
    k->_index = m.nextIndex();
    m.ref(m.variableNode(0));
    m.ref(m.variableNode(2));
    m.addToNodesList(k);
    m._uniqueTable.insert(k);
    m._simTable.insert(k);
    m._unreduced += 1;
    const InternalEdgeRef nand(k, false);
    EXPECT_TRUE(m.satEqualNegated(k, xz.getInternal().node()));
    EXPECT_FALSE(m.satEqual(k, xz.getInternal().node()));
    EXPECT_TRUE(functionallyEquivalent(nand, !static_cast<const pravix::Edge&>(xz.getInternal())));
    m.checkIntegrity();
    // resetSolver(false) with no check since the last reset does nothing.
    m.resetSolver(true);
    const auto resets = pravix::Statistics::instance().satResets;
    m.settings().sat_reset = 0;
    m.resetSolver(false);
    EXPECT_EQ(pravix::Statistics::instance().satResets, resets);
}

TEST(VariableAssignment, WordsAndMerging) {
    VariableAssignment a;
    EXPECT_EQ(a.get(100), VariableAssignment::Unassigned);
    a.set(40, VariableAssignment::True);
    EXPECT_EQ(a.wordCount(), 2u);
    a.set(40, VariableAssignment::Unassigned);
    EXPECT_EQ(a.wordCount(), 0u);
    VariableAssignment b, c;
    b.set(3, VariableAssignment::True);
    c.set(3, VariableAssignment::False);
    EXPECT_FALSE(b.isCompatible(c));
    c.set(3, VariableAssignment::Unassigned);
    c.set(70, VariableAssignment::False);
    EXPECT_TRUE(b.isCompatible(c));
    b.merge(c);
    EXPECT_EQ(b.wordCount(), 3u);
    EXPECT_EQ(b.get(3), VariableAssignment::True);
    EXPECT_EQ(b.get(70), VariableAssignment::False);
}

} // namespace

namespace {

// A solver answer of "unknown" (here forced by a conflict budget of 0) proves
// nothing: no equivalence, no constant, no reduced mark, no counterexample.
TEST(SatChecks, UnknownAnswersProveNothing) {
    Manager m;
    m.toggleAutomaticFRAIGing(false);
    m.settings().sat_reset = 1000000;
    std::vector<EdgeRef> v;
    for (int i = 0; i < 5; ++i)
        v.push_back(m.addVariable(""));
    const EdgeRef a = (v[0] & v[1]) & (v[2] & v[3]);
    const EdgeRef b = (v[0] & v[2]) & (v[1] & v[3]);
    const EdgeRef contradiction = ((v[0] & v[1]) & v[4]) & (v[2] & !(v[0] & v[4]));
    ASSERT_NE(a.getInternal().node(), b.getInternal().node());
    ASSERT_FALSE(contradiction.isConstant());
    m._solver->setConflictBudget(0);
    const std::size_t queued = m._counterExamples.size();
    EXPECT_FALSE(m.satEqual(a.getInternal().node(), b.getInternal().node()));
    EXPECT_FALSE(m.satEqualZero(contradiction.getInternal().node()));
    EXPECT_FALSE(a.equivalent(b));
    EXPECT_FALSE(contradiction.isZeroSemantic());
    EXPECT_EQ(m._counterExamples.size(), queued);

    // The equivalence step of the AND operation: the new node is neither
    // merged into its equivalent nor marked reduced.
    m._automaticFRAIGing = true;
    m._solver->setConflictBudget(0);
    const EdgeRef c = (v[0] & v[3]) & (v[1] & v[2]);
    EXPECT_NE(c.getInternal().node(), a.getInternal().node());
    EXPECT_FALSE(c.getInternal().node()->isReduced());
    // With a complete solver the same questions are settled.
    m.resetSolver(true);
    EXPECT_TRUE(a.equivalent(b));
    EXPECT_TRUE(contradiction.isZeroSemantic());
}

} // namespace

namespace {

// Automatic FRAIGing on many sparse functions: zero checks and candidate
// checks are refuted by the hundred, so counterexamples are folded into the
// vectors while candidates are being tested. Every function must keep its
// truth table and the classes must stay consistent, also with counterexample
// merging and a solver reset after every check.
TEST(Fraig, ManyCounterexamplesKeepFunctions) {
    for (int variant = 0; variant < 2; ++variant) {
        Manager m;
        m.settings().simvector_merging = variant == 1;
        m.settings().sat_reset = variant == 1 ? 1 : 10;
        std::vector<EdgeRef> vars;
        for (unsigned i = 0; i < N; ++i)
            vars.push_back(m.addVariable(""));
        SparseBuilder b{std::mt19937(21 + variant), vars};
        const auto updates = pravix::Statistics::instance().simUpdates;
        std::vector<tt::Function> kept;
        for (int r = 0; r < 150; ++r) {
            tt::Function f = b.cube(11 + b.rng() % 4);
            if (b.rng() % 2) {
                const tt::Function g = b.cube(11 + b.rng() % 4);
                f = {f.edge | g.edge, f.table | g.table};
            }
            kept.push_back(f);
        }
        if (variant == 0) {
            EXPECT_GT(pravix::Statistics::instance().simUpdates, updates);
        }
        for (std::size_t i = 0; i < kept.size(); i += 5)
            EXPECT_TRUE(tt::evaluate(kept[i].edge, N) == kept[i].table) << i;
        for (std::size_t i = 1; i < kept.size(); i += 7)
            EXPECT_EQ(kept[i].edge.equivalent(kept[i - 1].edge), kept[i].table == kept[i - 1].table);
        m.checkIntegrity();
        kept.clear();
        vars.clear();
    }
}

} // namespace
