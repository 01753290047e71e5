// Graph to clauses: the exact clauses of small cases, and on random functions
// (with NAND-flagged nodes) that the clauses define the root literal as the
// function under every input assignment, checked by unit propagation written
// here and by the cadical binary on the clauses with the root unit.
#include "deep_chain.hpp"
#include "external_tools.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using pravix::EdgeRef;
using pravix::InternalEdgeRef;
using pravix::Manager;
using tt::Table;

namespace {

using Clauses = std::vector<std::vector<unsigned>>;
using CnfMap = std::map<unsigned, EdgeRef>;

CnfMap inputMap(const std::vector<EdgeRef>& vars) {
    CnfMap map;
    for (unsigned i = 0; i < vars.size(); ++i)
        map[i + 1] = vars[i];
    return map;
}

// The two parent literals of a node in the caller's numbering, first parent
// first, for the small cases whose parent order the AND operation chooses.
std::pair<unsigned, unsigned> parentLiterals(const EdgeRef& e, const CnfMap& map) {
    const pravix::Node* n = e.getInternal().node();
    auto lit = [&map](const pravix::Edge& p) {
        for (const auto& entry : map)
            if (entry.second.getInternal().node() == p.node())
                return 2 * entry.first + ((entry.second.isInverted() != p.isInverted()) ? 1 : 0);
        ADD_FAILURE() << "parent not mapped";
        return 0u;
    };
    return {lit(n->parent1()), lit(n->parent2())};
}

TEST(CnfExamples, AndGateAndItsReuse) {
    Manager m;
    const EdgeRef x = m.addVariable("x"), y = m.addVariable("y");
    const EdgeRef g = x & y;
    CnfMap map = inputMap({x, y});
    const auto [a, b] = parentLiterals(g, map);
    ASSERT_EQ(std::set<unsigned>({a, b}), std::set<unsigned>({2, 4}));

    unsigned root = 99, next = 3;
    Clauses c = m.createCNF(g, map, root, next, true);
    EXPECT_EQ(c, Clauses({{7, a}, {7, b}, {6, a ^ 1, b ^ 1}}));
    EXPECT_EQ(root, 6u);
    EXPECT_EQ(next, 4u);
    ASSERT_EQ(map.count(3), 1u);
    EXPECT_TRUE(map.at(3) == g);

    // The gate is in the map now: no clause, the same literal, either polarity.
    c = m.createCNF(g, map, root, next, true);
    EXPECT_TRUE(c.empty());
    EXPECT_EQ(root, 6u);
    c = m.createCNF(!g, map, root, next, false);
    EXPECT_TRUE(c.empty());
    EXPECT_EQ(root, 7u);
    EXPECT_EQ(next, 4u);

    // Without recording the gate the inverted root is the odd literal.
    CnfMap plain = inputMap({x, y});
    next = 3;
    c = m.createCNF(!g, plain, root, next, false);
    EXPECT_EQ(c.size(), 3u);
    EXPECT_EQ(root, 7u);
    EXPECT_EQ(plain.size(), 2u);

    // The map's polarity counts: an entry holding the inverted edge makes the
    // node's own literal odd.
    CnfMap inverted = inputMap({x, y});
    inverted[3] = !g;
    next = 4;
    c = m.createCNF(g, inverted, root, next, false);
    EXPECT_TRUE(c.empty());
    EXPECT_EQ(root, 7u);
}

TEST(CnfExamples, NandNodeLiteralStandsForTheNode) {
    Manager m;
    const EdgeRef x = m.addVariable("x"), y = m.addVariable("y");
    const EdgeRef n(m.extRefTable(), m.DebugAnd(x.getInternal(), y.getInternal(), true, false, true, false));
    ASSERT_TRUE(n.getInternal().node()->isNAND());
    CnfMap map = inputMap({x, y});
    const auto [a, b] = parentLiterals(n, map);
    unsigned root = 0, next = 3;
    const Clauses c = m.createCNF(n, map, root, next, false);
    EXPECT_EQ(c, Clauses({{6, a}, {6, b}, {7, a ^ 1, b ^ 1}}));
    EXPECT_EQ(root, 6u);
}

TEST(CnfExamples, ConstantAndVariableRoots) {
    Manager m;
    const EdgeRef x = m.addVariable("x");
    CnfMap map = inputMap({x});
    unsigned root = 77, next = 2;
    Clauses c = m.createCNF(m.constantFalse(), map, root, next, true);
    EXPECT_EQ(c, Clauses({{}}));
    EXPECT_EQ(root, 0u);
    c = m.createCNF(m.constantTrue(), map, root, next, true);
    EXPECT_TRUE(c.empty());
    EXPECT_EQ(root, 1u);
    EXPECT_EQ(next, 2u);
    EXPECT_EQ(map.size(), 1u);
    c = m.createCNF(!x, map, root, next, true);
    EXPECT_TRUE(c.empty());
    EXPECT_EQ(root, 3u);

    int iroot = 55;
    std::vector<std::vector<int>> ic = m.createCNF(m.constantFalse(), iroot);
    EXPECT_EQ(ic, std::vector<std::vector<int>>({{}}));
    EXPECT_EQ(iroot, 0);
    ic = m.createCNF(m.constantTrue(), iroot);
    EXPECT_TRUE(ic.empty());
    EXPECT_EQ(iroot, 1);
    ic = m.createCNF(x, iroot);
    EXPECT_TRUE(ic.empty());
    EXPECT_EQ(iroot, 2);
    ic = m.createCNF(!x, iroot);
    EXPECT_EQ(iroot, 3);
}

TEST(CnfExamples, IntegerFormNumbersNodesInOrder) {
    Manager m;
    const EdgeRef x = m.addVariable("x"), y = m.addVariable("y");
    const EdgeRef g = x & y;
    int root = 0;
    const std::vector<std::vector<int>> c = m.createCNF(g, root);
    // The first parent comes on top first and gets variable 1.
    EXPECT_EQ(c, std::vector<std::vector<int>>({{7, 2}, {7, 4}, {6, 3, 5}}));
    EXPECT_EQ(root, 6);
    m.createCNF(!g, root);
    EXPECT_EQ(root, 7);
}

// Unit propagation to a fixpoint from the given unit literals; answers false
// on a conflict. Values: -1 unknown, 0, 1, indexed by variable.
bool propagate(const Clauses& clauses, std::vector<int>& value) {
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto& c : clauses) {
            unsigned unknown = 0, last = 0;
            bool satisfied = false;
            for (unsigned l : c) {
                const int v = value[l / 2];
                if (v < 0) {
                    ++unknown;
                    last = l;
                } else if (v == static_cast<int>(1 - (l & 1))) {
                    satisfied = true;
                }
            }
            if (satisfied)
                continue;
            if (unknown == 0)
                return false;
            if (unknown == 1) {
                value[last / 2] = 1 - static_cast<int>(last & 1);
                changed = true;
            }
        }
    }
    return true;
}

int literalValue(const std::vector<int>& value, unsigned l) { return (l & 1) ? 1 - value[l / 2] : value[l / 2]; }

// Under every input assignment, propagation from the inputs alone assigns
// every variable without conflict and gives the root literal the function's
// value, so the clauses define it; the recorded gates get their functions.
void expectDefines(const Clauses& clauses, unsigned vars, unsigned n, unsigned rootLiteral, const Table& f,
                   const std::map<unsigned, Table>& gates) {
    for (std::size_t a = 0; a < (std::size_t(1) << n); ++a) {
        std::vector<int> value(vars, -1);
        for (unsigned i = 0; i < n; ++i)
            value[i + 1] = static_cast<int>((a >> i) & 1);
        ASSERT_TRUE(propagate(clauses, value)) << "conflict under assignment " << a;
        for (unsigned v = n + 1; v < vars; ++v)
            ASSERT_GE(value[v], 0) << "variable " << v << " not defined";
        ASSERT_EQ(literalValue(value, rootLiteral), static_cast<int>(f.get(a))) << a;
        for (const auto& g : gates)
            ASSERT_EQ(value[g.first], static_cast<int>(g.second.get(a))) << "gate " << g.first;
    }
}

// cadical on the clauses with one more unit; on a model, the inputs' values.
struct SatAnswer {
    int status = 0;
    std::vector<int> model;
};

SatAnswer cadical(const tools::TempDir& dir, const Clauses& clauses, unsigned vars, unsigned unit) {
    const std::string file = dir.file("f.cnf");
    {
        std::ofstream out(file);
        out << "p cnf " << vars - 1 << " " << clauses.size() + 1 << "\n";
        auto dimacs = [](unsigned l) { return (l & 1) ? -static_cast<long>(l / 2) : static_cast<long>(l / 2); };
        for (const auto& c : clauses) {
            for (unsigned l : c)
                out << dimacs(l) << " ";
            out << "0\n";
        }
        out << dimacs(unit) << " 0\n";
    }
    const auto result = tools::run("/usr/bin/cadical -q " + file);
    SatAnswer answer;
    answer.status = result.first;
    answer.model.assign(vars, -1);
    std::istringstream lines(result.second);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("v ", 0) != 0)
            continue;
        std::istringstream values(line.substr(2));
        long l;
        while (values >> l)
            if (l != 0 && static_cast<unsigned long>(std::labs(l)) < vars)
                answer.model[static_cast<std::size_t>(std::labs(l))] = l > 0 ? 1 : 0;
    }
    return answer;
}

class CnfRandom : public ::testing::TestWithParam<unsigned> {};

TEST_P(CnfRandom, ClausesDefineTheFunctionAndCadicalAgrees) {
    const bool haveCadical = tools::executable("/usr/bin/cadical");
    tools::TempDir dir;
    std::mt19937 rng(GetParam());
    for (int round = 0; round < 6; ++round) {
        Manager m;
        const unsigned n = 1 + rng() % 10;
        std::vector<EdgeRef> vars;
        for (unsigned i = 0; i < n; ++i)
            vars.push_back(m.addVariable(""));
        tt::Function f = tt::randomFunction(rng, vars, 5 + rng() % 40);
        tt::Function g = tt::randomFunction(rng, vars, 5 + rng() % 40);
        if (round % 2 == 0) {
            // A NAND-flagged node at the top of f (unless the pair already exists).
            const tt::Function h = tt::randomFunction(rng, vars, 8);
            f = {EdgeRef(m.extRefTable(), m.DebugAnd(f.edge.getInternal(), !h.edge.getInternal(), true, false, true,
                                                     false)),
                 ~(f.table & ~h.table)};
            g = {g.edge ^ f.edge, g.table ^ f.table};
        }
        if (round == 5 && n >= 2) {
            // An unsatisfiable root with gates (FRAIGing would make it constant).
            m.toggleAutomaticFRAIGing(false);
            const EdgeRef &a = vars[0], &b = vars[1];
            f = {(a | b) & ((!a) | b) & (a | (!b)) & ((!a) | (!b)), Table(n)};
        }
        ASSERT_TRUE(tt::evaluate(f.edge, n) == f.table);

        if (f.edge.isConstant() || g.edge.isConstant())
            continue; // constant roots are the examples' business
        CnfMap map = inputMap(vars);
        unsigned next = n + 1, fRoot = 0, gRoot = 0;
        Clauses clauses = m.createCNF(f.edge, map, fRoot, next, true);
        const unsigned afterF = next;
        EXPECT_EQ(clauses.size(), 3 * (afterF - n - 1));
        const Clauses more = m.createCNF(g.edge, map, gRoot, next, true);
        EXPECT_EQ(more.size(), 3 * (next - afterF));
        clauses.insert(clauses.end(), more.begin(), more.end());

        // Fresh variables are exactly n+1 .. next-1, each recorded with its function.
        std::map<unsigned, Table> gates;
        for (unsigned v = n + 1; v < next; ++v) {
            ASSERT_EQ(map.count(v), 1u) << v;
            gates[v] = tt::evaluate(map.at(v), n);
        }
        EXPECT_EQ(map.size(), next - 1);
        for (const auto& c : clauses)
            for (unsigned l : c)
                ASSERT_LT(l / 2, next);
        expectDefines(clauses, next, n, fRoot, f.table, gates);
        expectDefines(clauses, next, n, gRoot, g.table, gates);

        if (!haveCadical || dir.path.empty())
            continue;
        for (bool positive : {true, false}) {
            const Table want = positive ? f.table : ~f.table;
            const SatAnswer s = cadical(dir, clauses, next, fRoot ^ (positive ? 0u : 1u));
            ASSERT_EQ(s.status, want.isZero() ? 20 : 10);
            if (s.status != 10)
                continue;
            std::size_t a = 0;
            for (unsigned i = 0; i < n; ++i) {
                ASSERT_GE(s.model[i + 1], 0);
                a |= std::size_t(s.model[i + 1]) << i;
            }
            EXPECT_TRUE(want.get(a)) << "model does not satisfy the function";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, CnfRandom, ::testing::Values(1u, 2u, 3u, 4u, 5u));

TEST_F(DeepChain, ClauseEncodingIsIterative) {
    const unsigned depth = 100000;
    const EdgeRef root = chain(depth).edge;
    CnfMap map = inputMap(vars);
    unsigned r = 0, next = 5;
    const Clauses c = m.createCNF(root, map, r, next, false);
    EXPECT_EQ(c.size(), 3u * depth);
    EXPECT_EQ(next, 5 + depth);
    int ir = 0;
    EXPECT_EQ(m.createCNF(root, ir).size(), 3u * depth);
}

} // namespace
