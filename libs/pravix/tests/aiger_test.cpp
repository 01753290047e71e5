// The AIGER writers: exact bytes of small files, the functions of random
// graphs read back by the tests' own reader and by ABC, the whole-graph and
// all-handles forms, deep graphs, and failed writes.
#include "blif_reference.hpp"
#include "deep_chain.hpp"
#include "external_tools.hpp"
#include "support/aiger_reader.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

using pravix::Edge;
using pravix::EdgeRef;
using pravix::InternalEdgeRef;
using pravix::Manager;
using tt::Table;

namespace {

// Tests that need this program are skipped when it is not executable.
const char* const abcBinary = "/usr/bin/berkeley-abc";

// EXPECT_TRUE records a failed write yet still returns whatever text was produced.
std::string binary(Manager& m, const std::vector<EdgeRef>& outs, const std::vector<std::string>& names) {
    std::ostringstream s;
    EXPECT_TRUE(m.exportAIGER(s, outs, names, false));
    return s.str();
}

std::string ascii(Manager& m, const std::vector<EdgeRef>& outs, const std::vector<std::string>& names) {
    std::ostringstream s;
    EXPECT_TRUE(m.exportAIGER(s, outs, names, true));
    return s.str();
}

// Names x0 to x(n-1); later checks read the variable index back from the name.
std::vector<EdgeRef> namedVariables(Manager& m, unsigned n) {
    std::vector<EdgeRef> vars;
    for (unsigned i = 0; i < n; ++i)
        vars.push_back(m.addVariable("x" + std::to_string(i)));
    return vars;
}

// An uncomplemented edge to a new node that carries the NAND flag.
EdgeRef nandNode(Manager& m, const EdgeRef& a, const EdgeRef& b) {
    return EdgeRef(m.extRefTable(), m.DebugAnd(a.getInternal(), b.getInternal(), true, false, true, false));
}

// Each byte carries 7 bits, low group first, with 0x80 set on every byte but the last. Example:
// 300 = 2*128 + 44 gives 0x2c|0x80 = 0xac, then 0x02; all 64 one bits take nine full groups (0xff)
// and a final 0x01. Zero is one NUL byte, built with std::string(1, '\0') since a "\0" literal
// would give an empty string.
TEST(AigerDelta, SevenBitGroupsLeastSignificantFirst) {
    const struct {
        std::uint64_t value;
        std::string bytes;
    } cases[] = {
        {0, std::string(1, '\0')},
        {1, "\x01"},
        {127, "\x7f"},
        {128, "\x80\x01"},
        {300, "\xac\x02"},
        {16383, "\xff\x7f"},
        {16384, "\x80\x80\x01"},
        {~std::uint64_t(0), "\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01"},
    };
    for (const auto& c : cases) {
        std::ostringstream s;
        Manager::writeAIGERDelta(s, c.value);
        EXPECT_EQ(s.str(), c.bytes) << c.value;
    }
}

TEST(AigerExamples, ConstantOutputs) {
    Manager m;
    // Header fields M I L O A: no inputs, latches or gates and one output; output literal 0 is
    // false and 1 is true, followed by the symbol "o0". The ASCII text is the same here as there
    // are no inputs or gates to list.
    EXPECT_EQ(binary(m, {m.constantFalse()}, {"f"}), std::string("aig 0 0 0 1 0\n0\no0 f\n"));
    EXPECT_EQ(binary(m, {m.constantTrue()}, {"t"}), std::string("aig 0 0 0 1 0\n1\no0 t\n"));
    EXPECT_EQ(ascii(m, {m.constantTrue()}, {"t"}), std::string("aag 0 0 0 1 0\n1\no0 t\n"));
}

TEST(AigerExamples, SingleVariableAndItsTextForm) {
    Manager m;
    std::vector<EdgeRef> vars;
    // Five variables come first, so x is variable 5, yet only the support becomes inputs: x is
    // input 0 with literal 2, its complement literal 3.
    for (int i = 0; i < 5; ++i)
        vars.push_back(m.addVariable(""));
    const EdgeRef x = m.addVariable("x");
    EXPECT_EQ(binary(m, {x}, {"s"}), "aig 1 1 0 1 0\n2\ni0 x\no0 s\n");
    EXPECT_EQ(binary(m, {!x}, {"s"}), "aig 1 1 0 1 0\n3\ni0 x\no0 s\n");
    Manager unnamed;
    std::vector<EdgeRef> plain;
    for (int i = 0; i < 6; ++i)
        plain.push_back(unnamed.addVariable(""));
    // An unnamed variable is written as v followed by its index.
    EXPECT_EQ(binary(unnamed, {plain[5]}, {"s"}), "aig 1 1 0 1 0\n2\ni0 v5\no0 s\n");
}

TEST(AigerExamples, GateBytesAndSharedNodes) {
    Manager m;
    const EdgeRef x = m.addVariable("x"), y = m.addVariable("y");
    const EdgeRef g = x & y;
    // The support walk reaches the first parent's cone first; the bytes are
    // 6 - 4 and 4 - 2 whichever input comes first.
    const std::string first = g.getInternal().node()->parent1().node() == x.getInternal().node() ? "x" : "y";
    const std::string second = first == "x" ? "y" : "x";
    // The complement of x is literal 3 when x is input 0 (literal 2), else 5 when it is input 1.
    const std::string notX = first == "x" ? "3" : "5";
    EXPECT_EQ(binary(m, {g, !x}, {"a", "b"}),
              "aig 3 2 0 2 1\n6\n" + notX + "\n\x02\x02i0 " + first + "\ni1 " + second + "\no0 a\no1 b\n");
    // Two outputs on one node share its gate.
    EXPECT_EQ(binary(m, {g, !g}, {"a", "b"}), "aig 3 2 0 2 1\n6\n7\n\x02\x02i0 " + first + "\ni1 " + second + "\no0 a\no1 b\n");
    // The NAND flag is folded into the references: the gate is the plain AND.
    Manager m2;
    const EdgeRef x2 = m2.addVariable("x"), y2 = m2.addVariable("y");
    const EdgeRef n = nandNode(m2, x2, y2);
    ASSERT_TRUE(n.getInternal().node()->isNAND());
    ASSERT_FALSE(n.isInverted());
    // The NAND node's uncomplemented edge becomes literal 7 and its complement 6.
    EXPECT_EQ(binary(m2, {n, !n}, {"a", "b"}), "aig 3 2 0 2 1\n7\n6\n\x02\x02i0 " + first + "\ni1 " + second + "\no0 a\no1 b\n");
    // ASCII gates keep the parents' order; the first parent's input is numbered first.
    EXPECT_EQ(ascii(m2, {n}, {"a"}), "aag 3 2 0 1 1\n2\n4\n7\n6 2 4\ni0 " + first + "\ni1 " + second + "\no0 a\n");
}

TEST(AigerExamples, WholeGraphAndLiveHandleForms) {
    Manager m;
    m.addVariable("a");
    m.addVariable("");
    std::ostringstream whole;
    // Whole-graph mode lists every variable as an input, the unnamed one with an empty name, and
    // writes no outputs.
    EXPECT_TRUE(m.exportAIGER(whole, Manager::AIGER_ASCIIMode));
    EXPECT_EQ(whole.str(), "aag 2 2 0 0 0\n2\n4\ni0 a\ni1 \n");
    // No handle is live: a valid file without outputs.
    std::ostringstream none;
    // The default form writes the live handles as ASCII; both variable handles were dropped at
    // once.
    EXPECT_TRUE(m.exportAIGER(none));
    EXPECT_EQ(none.str(), "aag 0 0 0 0 0\n");
}

// Random functions over up to 10 variables, some through NAND-flagged nodes,
// some constant or plain variables, written in both forms and read back.
class AigerRandom : public ::testing::TestWithParam<unsigned> {};

// Parallel lists: output k's edge, its truth table and its name.
struct Outputs {
    std::vector<EdgeRef> edges;
    std::vector<Table> tables;
    std::vector<std::string> names;
};

// One to four outputs: a constant false, a variable, a NAND node over two random cones XORed with
// a third, or, for half the draws, a random function, each complemented half the time. Case 2's
// table ~(a & ~b) is the NAND of a and the complement of b.
Outputs randomOutputs(Manager& m, const std::vector<EdgeRef>& vars, std::mt19937& rng) {
    const unsigned n = static_cast<unsigned>(vars.size());
    Outputs o;
    const unsigned count = 1 + rng() % 4;
    for (unsigned k = 0; k < count; ++k) {
        tt::Function f;
        switch (rng() % 6) {
        case 0:
            f = {m.constantFalse(), Table(n)};
            break;
        case 1: {
            const unsigned i = rng() % n;
            f = {vars[i], Table::var(n, i)};
            break;
        }
        case 2: {
            const tt::Function a = tt::randomFunction(rng, vars, 4 + rng() % 10);
            const tt::Function b = tt::randomFunction(rng, vars, 4 + rng() % 10);
            f = {nandNode(m, a.edge, !b.edge), ~(a.table & ~b.table)};
            // A NAND node inside a larger cone, too.
            const tt::Function c = tt::randomFunction(rng, vars, 6);
            f = {f.edge ^ c.edge, f.table ^ c.table};
            break;
        }
        default:
            f = tt::randomFunction(rng, vars, 5 + rng() % 40);
        }
        if (rng() % 2) {
            f.edge = !f.edge;
            f.table = ~f.table;
        }
        o.edges.push_back(f.edge);
        o.tables.push_back(f.table);
        o.names.push_back("f" + std::to_string(k));
    }
    return o;
}

// Sizes come from the seeded generator, 1 to 10 variables per round. The file must have the shared
// support as inputs, in support order with x-names, and the shared nodes less the support as
// gates; both forms are simulated and compared with the tables.
TEST_P(AigerRandom, ReadBackComputesTheGraphFunctions) {
    std::mt19937 rng(GetParam());
    for (int round = 0; round < 12; ++round) {
        Manager m;
        const unsigned n = 1 + rng() % 10;
        const std::vector<EdgeRef> vars = namedVariables(m, n);
        const Outputs o = randomOutputs(m, vars, rng);
        const std::vector<int> support = m.sharedSupport(o.edges);
        const std::size_t gates = m.sharedSize(o.edges) - support.size();

        for (bool asAscii : {false, true}) {
            const std::string text = asAscii ? ascii(m, o.edges, o.names) : binary(m, o.edges, o.names);
            const aiger::File f = asAscii ? aiger::readAscii(text) : aiger::readBinary(text);
            ASSERT_EQ(f.error, "") << text;
            EXPECT_EQ(f.inputs, support.size());
            EXPECT_EQ(f.ands, gates);
            EXPECT_EQ(f.outputNames, o.names);
            EXPECT_EQ(f.comment, "") << "the writers add no comment section";
            for (std::size_t j = 0; j < support.size(); ++j)
                EXPECT_EQ(f.inputNames[j], "x" + std::to_string(support[j]));
            const std::vector<Table> got = aiger::outputTables(f, n);
            for (std::size_t k = 0; k < o.tables.size(); ++k)
                EXPECT_TRUE(got[k] == o.tables[k]) << (asAscii ? "ascii" : "binary") << " output " << k;
        }
    }
}

// Four seeds, 12 rounds each.
INSTANTIATE_TEST_SUITE_P(Seeds, AigerRandom, ::testing::Values(1u, 2u, 3u, 4u));

// Recovers each input's variable index by dropping the leading x that namedVariables put there.
std::string blifReference(const aiger::File& f, const std::vector<Table>& tables) {
    std::vector<unsigned> var;
    for (const std::string& name : f.inputNames)
        var.push_back(static_cast<unsigned>(std::stoul(name.substr(1))));
    return reference::blif(f.inputNames, var, f.outputNames, tables);
}

TEST(AigerExternalReaders, AbcReadsOurFilesAndFindsThemEquivalentToTheTruthTables) {
    if (!tools::executable(abcBinary))
        GTEST_SKIP() << "berkeley-abc is not installed";
    tools::TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    std::mt19937 rng(11);
    for (int round = 0; round < 4; ++round) {
        Manager m;
        const unsigned n = 2 + rng() % 7;
        const std::vector<EdgeRef> vars = namedVariables(m, n);
        Outputs o = randomOutputs(m, vars, rng);
        // At least one output with gates, so the equivalence check has work.
        const tt::Function g = tt::randomFunction(rng, vars, 20);
        o.edges.push_back(g.edge);
        o.tables.push_back(g.table);
        o.names.push_back("g");

        // With a comment section appended, as the solver writes certificates.
        const std::string text = binary(m, o.edges, o.names) + "c\nSkolem functions of a test\n";
        const aiger::File f = aiger::readBinary(text);
        ASSERT_EQ(f.error, "");
        EXPECT_EQ(f.comment, "Skolem functions of a test\n");
        const std::string aig = dir.file("ours.aig"), blif = dir.file("reference.blif");
        std::ofstream(aig, std::ios::binary) << text;
        std::ofstream(blif) << blifReference(f, o.tables);

        // ABC reads the file and prints its statistics, whose "i/o = I/ O" field is parsed below,
        // then runs cec against the BLIF built from the truth tables.
        const auto stats = tools::run(std::string(abcBinary) + " -c \"read " + aig + "; print_stats; cec " + blif + " " +
                                      aig + "\"");
        ASSERT_EQ(stats.first, 0) << stats.second;
        const std::size_t at = stats.second.find("i/o =");
        ASSERT_NE(at, std::string::npos) << stats.second;
        unsigned inputs = 0, outputs = 0;
        ASSERT_EQ(std::sscanf(stats.second.c_str() + at, "i/o = %u/ %u", &inputs, &outputs), 2) << stats.second;
        EXPECT_EQ(inputs, f.inputs);
        EXPECT_EQ(outputs, o.edges.size());
        // Success needs exit status 0, no "failed" in the output and ABC's equivalence message.
        EXPECT_EQ(stats.second.find("failed"), std::string::npos) << stats.second;
        EXPECT_NE(stats.second.find("Networks are equivalent"), std::string::npos) << stats.second;
    }
}

// The solver's certificate checker as a second reader: a tiny Skolem
// certificate for "forall 1 2 exists 3: 3 <-> (1 and 2)", inputs named i_<var>,
// outputs o_0 .. o_3 with o_0 constant true.
TEST(AigerExternalReaders, CertificateCheckerReadsOurBinaryFiles) {
    // Needs the checker in the shared tools directory and cadical; otherwise the test is skipped.
    const std::string checker = std::string(CORVEL_SHARED_TOOLS) + "/dqbf-certcheck";
    if (!tools::executable(checker) || !tools::executable("/usr/bin/cadical"))
        GTEST_SKIP() << "dqbf-certcheck or cadical is not available";
    tools::TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string formula = dir.file("f.dqdimacs");
    // Variables 1 and 2 are universal and 3 depends on both; the three clauses say 3 implies 1, 3
    // implies 2, and 1 and 2 together imply 3, that is 3 <-> (1 and 2).
    std::ofstream(formula) << "p cnf 3 3\na 1 2 0\nd 3 1 2 0\n-3 1 0\n-3 2 0\n3 -1 -2 0\n";
    Manager m;
    const EdgeRef u1 = m.addVariable("i_1"), u2 = m.addVariable("i_2");
    const std::vector<std::string> names = {"o_0", "o_1", "o_2", "o_3"};
    for (bool right : {true, false}) {
        // The AND is the right Skolem function and the OR a wrong one; the checker must answer
        // VALID with status 0 and INVALID with status 1.
        const EdgeRef skolem = right ? (u1 & u2) : (u1 | u2);
        const std::string cert = dir.file(right ? "good.aig" : "bad.aig");
        std::ofstream out(cert, std::ios::binary);
        ASSERT_TRUE(m.exportAIGER(out, {m.constantTrue(), u1, u2, skolem}, names, false));
        // The solver appends its comment section after the writer returns.
        out << "c\nSkolem functions\n";
        // Closing flushes the file before the checker reads it.
        out.close();
        const auto result = tools::run(checker + " " + formula + " " + cert);
        EXPECT_EQ(result.first, right ? 0 : 1) << result.second;
        EXPECT_NE(result.second.find(right ? "VALID" : "INVALID"), std::string::npos) << result.second;
    }
}

TEST(AigerForms, WholeGraphGatesMatchTheirNodes) {
    Manager m;
    const unsigned n = 7;
    const std::vector<EdgeRef> vars = namedVariables(m, n);
    std::mt19937 rng(5);
    std::vector<EdgeRef> keep;
    for (int k = 0; k < 6; ++k)
        keep.push_back(tt::randomFunction(rng, vars, 15).edge);
    // A NAND node over two kept functions, so the whole graph contains at least one NAND-flagged
    // gate.
    keep.push_back(nandNode(m, keep[0], !keep[1]));
    ASSERT_TRUE(keep.back().getInternal().node()->isNAND());
    {
        // Dead nodes stay in the node list but are not part of the file.
        const tt::Function dropped = tt::randomFunction(rng, vars, 10);
    }
    std::ostringstream s;
    ASSERT_TRUE(m.exportAIGER(s, Manager::AIGER_ASCIIMode));
    const aiger::File f = aiger::readAscii(s.str());
    ASSERT_EQ(f.error, "") << s.str();
    EXPECT_EQ(f.maxVar, m.nodeCount());
    EXPECT_EQ(f.inputs, n);
    EXPECT_EQ(f.outputCount, 0u);
    std::vector<unsigned> identity;
    for (unsigned i = 0; i < n; ++i)
        identity.push_back(i);
    // With the identity map, input i stands for variable i.
    const std::vector<Table> value = aiger::simulate(f, n, identity);
    std::size_t g = 0;
    // Gates follow the node list in order, skipping variables and dead nodes; each gate literal,
    // flipped for a NAND node, must compute the node's own function, and the gate count must match
    // f.ands.
    for (pravix::Node* node = m.firstNode(); node != nullptr; node = node->nextNode()) {
        if (node->isVar() || node->refCount() == 0)
            continue;
        ASSERT_LT(g, f.gates.size());
        // The gate is the plain AND of the parents; a NAND node is its complement.
        const Table own = tt::evaluate(Edge(node, false), n);
        EXPECT_TRUE(aiger::literalTable(value, f.gates[g][0] ^ (node->isNAND() ? 1u : 0u)) == own) << g;
        ++g;
    }
    EXPECT_EQ(g, f.ands);
    for (unsigned i = 0; i < n; ++i)
        EXPECT_EQ(f.inputNames[i], "x" + std::to_string(i));
}

TEST(AigerForms, LiveHandlesBecomeNumberedRoots) {
    Manager m;
    const unsigned n = 5;
    std::vector<EdgeRef> vars = namedVariables(m, n);
    std::mt19937 rng(9);
    std::vector<tt::Function> fs;
    for (int k = 0; k < 4; ++k)
        fs.push_back(tt::randomFunction(rng, vars, 12));
    fs.pop_back(); // frees a slot, which must not appear
    std::vector<Table> expected;
    // Expected outputs are the live handle slots in slot order, named root0, root1 and so on in
    // the file.
    for (const auto& slot : m.extRefTable()->slots())
        if (slot._refCount != 0)
            expected.push_back(tt::evaluate(slot._target, n));
    std::ostringstream s;
    ASSERT_TRUE(m.exportAIGER(s));
    const aiger::File f = aiger::readAscii(s.str());
    ASSERT_EQ(f.error, "") << s.str();
    ASSERT_EQ(f.outputCount, expected.size());
    const std::vector<Table> got = aiger::outputTables(f, n);
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(f.outputNames[k], "root" + std::to_string(k));
        EXPECT_TRUE(got[k] == expected[k]) << k;
    }
}

// A chain of 100000 AND nodes written as one output must give exactly that many gates and the
// chain's table; a writer recursing once per level could exhaust the stack here.
TEST_F(DeepChain, AigerWriterIsIterative) {
    const unsigned depth = 100000;
    const tt::Function deep = chain(depth);
    const std::string text = binary(m, {deep.edge}, {"deep"});
    const aiger::File file = aiger::readBinary(text);
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.ands, depth);
    EXPECT_TRUE(aiger::outputTables(file, VariableCount)[0] == deep.table);
}

TEST(AigerFailures, FailedWritesAreReported) {
    Manager m;
    const EdgeRef x = m.addVariable("x"), y = m.addVariable("y");
    const EdgeRef g = x & !y;
    // Each form on a fresh stream from `open`.
    auto all = [&](const std::function<std::unique_ptr<std::ostream>()>& open) {
        std::vector<bool> ok;
        ok.push_back(m.exportAIGER(*open(), {g}, {"g"}, false));
        ok.push_back(m.exportAIGER(*open(), {g}, {"g"}, true));
        ok.push_back(m.exportAIGER(*open()));
        ok.push_back(m.exportAIGER(*open(), Manager::AIGER_ASCIIMode));
        return ok;
    };
    // On a string stream all four writes succeed.
    EXPECT_EQ(all([] { return std::make_unique<std::ostringstream>(); }), std::vector<bool>(4, true));

    // A full device takes the bytes into the buffer and fails at the flush.
    if (std::ofstream("/dev/full").is_open()) {
        EXPECT_EQ(all([] { return std::make_unique<std::ofstream>("/dev/full", std::ios::binary); }),
                  std::vector<bool>(4, false));
    }

    // A default-constructed ofstream has no file open, so every write fails.
    EXPECT_EQ(all([] { return std::make_unique<std::ofstream>(); }), std::vector<bool>(4, false));

    EXPECT_EQ(all([] {
                  auto s = std::make_unique<std::ostringstream>();
                  // A stream already in a bad state must make each writer report failure.
                  s->setstate(std::ios::badbit);
                  return s;
              }),
              std::vector<bool>(4, false));
}

} // namespace
