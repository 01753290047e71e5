// The diagnostic dumps: BLIF evaluated by the test and checked by ABC against
// truth tables, exact dot, GraphML and GML texts of small graphs, the GML
// colours, the simulation dumps, and deep graphs without recursion.
#include "blif_reference.hpp"
#include "deep_chain.hpp"
#include "external_tools.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using pravix::Edge;
using pravix::EdgeRef;
using pravix::Manager;
using tt::Table;

namespace {

// Streams the node pointer of a handle's internal edge exactly as a void pointer prints. The
// expected texts below put it after "n" as a node id. The complement bit is not part of it, so a
// handle and its negation give the same text.
std::string addr(const EdgeRef& e) {
    std::ostringstream s;
    s << static_cast<const void*>(e.getInternal().node());
    return s.str();
}

// Splits on newlines with getline. A trailing newline adds no empty last element, so "a\nb\n"
// gives two lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        result.push_back(line);
    return result;
}

// Evaluates a BLIF netlist of single-output covers over n variables whose
// inputs are named x0, x1, ...; answers the tables of the declared outputs.
std::vector<Table> evaluateBlif(const std::string& text, unsigned n) {
    // Maps each signal name to its table, filled in file order. A .names block must therefore come
    // after the blocks of its fanins, or value.at throws.
    std::map<std::string, Table> value;
    std::vector<std::string> outputs;
    std::vector<std::string> fanins;
    std::string target;
    std::vector<std::string> rows;
    // Closes the pending .names block. Each row's cube is the AND of its fanin literals, with '-'
    // columns skipped, and the cubes are ORed. A block with no rows keeps the table made by
    // Table(n) and is not complemented.
    auto finishNames = [&]() {
        if (target.empty())
            return;
        Table on(n);
        bool offSet = false;
        for (const std::string& row : rows) {
            Table match(n, true);
            for (std::size_t i = 0; i < fanins.size(); ++i) {
                if (row[i] == '-')
                    continue;
                const Table& in = value.at(fanins[i]);
                match = match & (row[i] == '1' ? in : ~in);
            }
            on = on | match;
            // Overwritten on every row, so the output column of the last row decides whether the
            // cover is complemented. This relies on all rows of a block sharing one output value.
            offSet = row.back() == '0';
        }
        value[target] = offSet ? ~on : on;
        target.clear();
        rows.clear();
    };
    for (const std::string& line : lines(text)) {
        // Blank lines and '#' comment lines carry no netlist content.
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first[0] != '.') {
            // A cover row becomes its fanin columns followed by the output character, assuming one
            // separating space. For example "1-0 1" becomes "1-01". A row of two characters or
            // fewer, such as a lone "1" for a constant with no fanins, is kept as it is.
            rows.push_back(line.size() > 2 ? line.substr(0, line.size() - 2) + line.back() : line);
            continue;
        }
        // Every directive, including .model and .end, first closes the previous .names block.
        finishNames();
        std::string w;
        if (first == ".inputs") {
            while (words >> w)
                value[w] = Table::var(n, static_cast<unsigned>(std::stoul(w.substr(1))));
        } else if (first == ".outputs") {
            while (words >> w)
                outputs.push_back(w);
        } else if (first == ".names") {
            fanins.clear();
            while (words >> w)
                fanins.push_back(w);
            // The last word of .names is the driven signal; the rest are fanins in the column
            // order of the rows.
            target = fanins.back();
            fanins.pop_back();
        }
    }
    // Closes a final block when the text ends without another directive.
    finishNames();
    std::vector<Table> result;
    for (const std::string& o : outputs)
        result.push_back(value.at(o));
    return result;
}

// The expected outputs come from every slot with a nonzero count, in slot order and named out0,
// out1 and so on. The comparison therefore relies on exportBLIF writing outputs in that same
// order.
TEST(DumpBlif, NetlistComputesTheLiveHandlesAndAbcAgrees) {
    Manager m;
    const unsigned n = 6;
    std::vector<EdgeRef> vars;
    for (unsigned i = 0; i < n; ++i)
        vars.push_back(m.addVariable("x" + std::to_string(i)));
    std::mt19937 rng(3);
    std::vector<EdgeRef> keep;
    for (int k = 0; k < 4; ++k)
        keep.push_back(tt::randomFunction(rng, vars, 25).edge);
    keep.push_back(EdgeRef(m.extRefTable(),
                           m.DebugAnd(keep[0].getInternal(), !keep[1].getInternal(), true, false, true, false)));
    // The DebugAnd result must carry the NAND flag, so the dump's handling of NAND nodes is
    // exercised. The next handle adds the same node in the other polarity.
    ASSERT_TRUE(keep.back().getInternal().node()->isNAND());
    keep.push_back(!keep.back());
    // A handle whose slot holds a constant, as after a merge by FRAIGing.
    {
        const EdgeRef probe = keep[2] & keep[3];
        // Overwrites the slot's target with a default edge directly. rebuildMap then brings the
        // table's lookup into line with the edited slot.
        m.extRefTable()->slots()[static_cast<std::size_t>(probe.slotIndex())]._target = pravix::InternalEdgeRef();
        m.extRefTable()->rebuildMap();
        keep.push_back(probe);
    }
    std::vector<Table> expected;
    std::vector<std::string> names;
    for (const auto& slot : m.extRefTable()->slots())
        if (slot._refCount != 0) {
            names.push_back("out" + std::to_string(expected.size()));
            expected.push_back(tt::evaluate(slot._target, n));
        }
    std::ostringstream s;
    m.exportBLIF(s);
    const std::string text = s.str();
    // One live handle now names a constant, so the dump must contain its constant section.
    EXPECT_NE(text.find("\n\n# constant\n.names const0\n"), std::string::npos);
    const std::vector<Table> got = evaluateBlif(text, n);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t k = 0; k < got.size(); ++k)
        EXPECT_TRUE(got[k] == expected[k]) << k;

    // The ABC check is optional: without the binary the test stops here, after the in-process
    // check has already run.
    if (!tools::executable("/usr/bin/berkeley-abc"))
        GTEST_SKIP() << "berkeley-abc is not installed";
    tools::TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    std::vector<std::string> inputNames;
    std::vector<unsigned> inputVars;
    for (unsigned i = 0; i < n; ++i) {
        inputNames.push_back("x" + std::to_string(i));
        inputVars.push_back(i);
    }
    std::ofstream(dir.file("dump.blif")) << text;
    // The reference netlist is built only from the truth tables, independently of exportBLIF. cec
    // then compares the two files.
    std::ofstream(dir.file("reference.blif")) << reference::blif(inputNames, inputVars, names, expected);
    const auto abc = tools::run("/usr/bin/berkeley-abc -c \"read " + dir.file("dump.blif") + "; print_stats; cec " +
                                dir.file("reference.blif") + " " + dir.file("dump.blif") + "\"");
    // Both the exit status and the equivalence message in the output are required.
    EXPECT_EQ(abc.first, 0) << abc.second;
    EXPECT_NE(abc.second.find("Networks are equivalent"), std::string::npos) << abc.second;
}

TEST(DumpBlif, NoLiveHandles) {
    Manager m;
    // The variable's handle dies at the end of the lambda, so the dump has no live handle and no
    // outputs. Its node address is captured before that. The input still appears, with a .names
    // mapping it to its address-named signal.
    const std::string x = [&m] {
        const EdgeRef v = m.addVariable("x");
        return addr(v);
    }();
    std::ostringstream s;
    m.exportBLIF(s);
    EXPECT_EQ(s.str(), ".model aigdump\n\n# inputs\n.inputs x\n\n# outputs\n\n# input mapping\n.names x " + x +
                           "\n1 1\n\n# internal signals\n\n# output mapping\n\n.end\n");
}

TEST(DumpDot, ExactLines) {
    Manager m;
    std::ostringstream t;
    // The constant node is always written as "false" with id n0. A true root is therefore a
    // dotted, complemented edge to it.
    m.exportDot(t, m.constantTrue(), false);
    EXPECT_EQ(t.str(), "digraph G {\nn0 [label=\"false\" shape=box];\nsubgraph roots {\nroot0 [shape=\"house\"];\n"
                       "root0 -> n0[style=dotted];\n}\n}\n");

    // y has an empty name, so its label falls back to "v" followed by its variable index.
    const EdgeRef x = m.addVariable("x"), y = m.addVariable("");
    const EdgeRef g = x & !y;
    const pravix::Node* node = g.getInternal().node();
    // Which operand becomes parent 1 is up to the library, so the test reads it instead of
    // assuming it.
    const bool xFirst = node->parent1().node() == x.getInternal().node();
    const EdgeRef& first = xFirst ? x : y;
    const EdgeRef& second = xFirst ? y : x;
    auto varLine = [](const EdgeRef& v, bool withIndex) {
        const pravix::Node* n = v.getInternal().node();
        std::ostringstream s;
        s << "n" << static_cast<const void*>(n) << " [label=\"";
        if (withIndex)
            s << n->index() << ": ";
        s << (v.variableName().empty() ? "v" + std::to_string(v.variableIndex()) : v.variableName())
          << "\" shape=box];\n";
        return s.str();
    };
    auto edgeLine = [&](const EdgeRef& v) {
        // A dotted style marks a complemented edge; only y enters g complemented.
        return "n" + addr(g) + " -> n" + addr(v) + (v == y ? "[style=dotted]" : "") + ";\n";
    };
    for (bool withIndex : {false, true}) {
        std::ostringstream s;
        // Roots are numbered in the order given: !g gives a dotted root0, and constantFalse gives
        // a plain root1 to n0.
        m.exportDot(s, std::vector<EdgeRef>{!g, m.constantFalse()}, withIndex);
        // Parent 2 is pushed last, so it is written first.
        const std::string label = withIndex ? "[label=\"" + std::to_string(node->index()) + "\" " : "[label=\"\" ";
        EXPECT_EQ(s.str(), "digraph G {\nn0 [label=\"false\" shape=box];\nn" + addr(g) + " " + label +
                               "shape=circle];\n" + edgeLine(first) + edgeLine(second) + varLine(second, withIndex) +
                               varLine(first, withIndex) + "subgraph roots {\nroot0 [shape=\"house\"];\nroot0 -> n" +
                               addr(g) + "[style=dotted];\nroot1 [shape=\"house\"];\nroot1 -> n0;\n}\n}\n")
            << withIndex;
    }

    // The whole graph: every live node once, the live handles as roots.
    std::ostringstream whole;
    m.exportDot(whole, false);
    const std::string w = whole.str();
    for (const EdgeRef* v : {&x, &y, &g}) {
        const std::string declaration = "n" + addr(*v) + " [label=";
        // find equal to rfind, together with a match, means the node is declared exactly once.
        EXPECT_EQ(w.find(declaration), w.rfind(declaration));
        EXPECT_NE(w.find(declaration), std::string::npos);
    }
    // x holds the first live slot, so it is root0 and drawn with a plain edge.
    EXPECT_NE(w.find("subgraph roots {\nroot0 [shape=\"house\"];\nroot0 -> n" + addr(x) + ";\n"), std::string::npos);
}

TEST(DumpGraphML, ExactText) {
    Manager m;
    const EdgeRef x = m.addVariable("x"), y = m.addVariable("y");
    const EdgeRef g = x & y;
    const bool xFirst = g.getInternal().node()->parent1().node() == x.getInternal().node();
    const EdgeRef& first = xFirst ? x : y;
    const EdgeRef& second = xFirst ? y : x;
    std::ostringstream s;
    // GraphML carries no complement marks: the constantTrue root is a plain edge to n0. Nodes and
    // edges follow the same stack order as the dot dump, with the gate before its parents and
    // parent 2 first.
    m.exportGraphML(s, {g, m.constantTrue()});
    EXPECT_EQ(s.str(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\"\n"
                       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
                       "xsi:schemaLocation=\"http://graphml.graphdrawing.org/xmlns\n"
                       "http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd\">\n"
                       "<graph id=\"AIG\" edgedefault=\"directed\">\n"
                       "<node id=\"n0\"/>\n"
                       "<node id=\"n" + addr(g) + "\"/>\n"
                       "<edge source=\"n" + addr(g) + "\" target=\"n" + addr(first) + "\"/>\n"
                       "<edge source=\"n" + addr(g) + "\" target=\"n" + addr(second) + "\"/>\n"
                       "<node id=\"n" + addr(second) + "\"/>\n"
                       "<node id=\"n" + addr(first) + "\"/>\n"
                       "<node id=\"root0\"/>\n"
                       "<edge source=\"root0\" target=\"n" + addr(g) + "\"/>\n"
                       "<node id=\"root1\"/>\n"
                       "<edge source=\"root1\" target=\"n0\"/>\n"
                       "</graph>\n"
                       "</graphml>\n");
}

TEST(DumpGml, ColoursSizesAndText) {
    const struct {
        int a, b;
        const char* colour;
    } colours[] = {{1, 3, "#0F9759"}, {2, 3, "#1D868C"}, {3, 3, "#2C75BF"}, {7, 7, "#2C74BF"}, {1, 1, "#0F9759"}};
    for (const auto& c : colours)
        EXPECT_EQ(Manager::gmlColor(c.a, c.b), c.colour) << c.a << " of " << c.b;

    Manager m;
    const EdgeRef x = m.addVariable("x"), y = m.addVariable("y");
    std::ostringstream one;
    // GML ids are small integers: 0 is the constant node, labelled "F" and drawn without size or
    // fill, and the gate is 3 with edges to 1 and 2. The roots get no nodes or edges of their own.
    m.exportGML(one, {x & y, m.constantFalse()});
    auto node = [](int id, int size, const char* colour) {
        return "node [\nid " + std::to_string(id) + "\ngraphics [\ntype \"oval\"\nw " + std::to_string(size) + "\nh " +
               std::to_string(size) + "\nhasOutline   0\nfill \"" + colour + "\"\n]\n]\n";
    };
    auto edge = [](int source, int target) {
        return "edge [\nsource " + std::to_string(source) + "\ntarget " + std::to_string(target) +
               "\ngraphics [\ntargetArrow \"standard\"\nfill \"#FCD605\"\n]\n]\n";
    };
    // Largest fan-out 1: every node has size 120 and the colour of fan-out 1.
    EXPECT_EQ(one.str(), "graph [\nid 0\nversion 0\ndirected 1\nhierarchical 1\n"
                         "node [\nid 0\nlabel \"F\"\ngraphics [\ntype \"oval\"\nhasOutline   0\n]\n]\n" +
                             node(1, 120, "#0F9759") + node(2, 120, "#0F9759") + node(3, 120, "#0F9759") + edge(3, 1) +
                             edge(3, 2) + "]\n");

    // x feeds three gates, y two: sizes 120 and 90, the rest 60.
    const EdgeRef z = m.addVariable("z");
    std::ostringstream three;
    m.exportGML(three, {x & y, x & z, x & !y});
    const std::string t = three.str();
    auto occurrences = [&t](const std::string& piece) {
        std::size_t c = 0;
        // Searching again from at + 1 counts every match, overlapping ones included.
        for (std::size_t at = t.find(piece); at != std::string::npos; at = t.find(piece, at + 1))
            ++c;
        return c;
    };
    EXPECT_EQ(occurrences("w 120\nh 120\nhasOutline   0\nfill \"#2C75BF\""), 1u);
    EXPECT_EQ(occurrences("w 90\nh 90\nhasOutline   0\nfill \"#1D868C\""), 1u);
    // The four nodes of size 60 are z, with fan-out 1, and the three gates, with fan-out 0. Both
    // fan-outs share one colour.
    EXPECT_EQ(occurrences("w 60\nh 60\nhasOutline   0\nfill \"#0F9759\""), 4u);
    // Six edges: two parents for each of the three gates.
    EXPECT_EQ(occurrences("edge ["), 6u);
}

TEST(DumpSimulation, VectorsAndSeparationMatrix) {
    Manager empty;
    std::ostringstream none;
    empty.exportSimulation(none);
    // The header's first number is the count of vector lines after it, here zero; the second is
    // the pattern count.
    EXPECT_EQ(none.str(), "0 512\n");

    Manager m;
    const EdgeRef x = m.addVariable("x"), y = m.addVariable("y");
    const EdgeRef g = x & y;
    std::ostringstream sim;
    m.exportSimulation(sim);
    const std::vector<std::string> simLines = lines(sim.str());
    ASSERT_EQ(simLines.size(), 3u);
    EXPECT_EQ(simLines[0], "2 512");
    // Each of the 512 bits is written as a digit and a space, giving 1024 characters.
    EXPECT_EQ(simLines[1].size(), 1024u);

    // Three nodes, three pairs; 0, negative and too large all mean 4096.
    for (int patterns : {0, -5, 5000, 4096, 1, 70}) {
        std::ostringstream s;
        m.exportSeparationMatrix(s, patterns);
        const std::vector<std::string> ls = lines(s.str());
        // Traced through the loop: 0, -5 and 5000 become 4096, while 4096, 1 and 70 are kept.
        const std::size_t k = (patterns >= 1 && patterns <= 4096) ? static_cast<std::size_t>(patterns) : 4096;
        // A header plus one line per node pair: three nodes give 3·2/2 = 3 pairs.
        ASSERT_EQ(ls.size(), 4u) << patterns;
        EXPECT_EQ(ls[0], "3 " + std::to_string(k));
        for (std::size_t i = 1; i < ls.size(); ++i)
            EXPECT_EQ(ls[i].size(), 2 * k) << patterns;
    }
    // Entry j is bit j of the two vectors' difference: x and x AND y differ
    // exactly where x holds and y does not.
    std::ostringstream s;
    m.exportSeparationMatrix(s, 128);
    const std::vector<std::string> ls = lines(s.str());
    const pravix::SimVector& sx = x.getInternal().node()->sim();
    const pravix::SimVector& sy = y.getInternal().node()->sim();
    std::string xg;
    for (std::size_t j = 0; j < 128; ++j)
        xg += (((sx.bin(j / 64) & ~sy.bin(j / 64)) >> (j % 64)) & 1) ? "1 " : "0 ";
    // Node list order: x, y, then the gate; the pair (x, gate) is line 2.
    ASSERT_EQ(m.firstNode(), x.getInternal().node());
    EXPECT_EQ(ls[2], xg);
    (void)g;
}

TEST_F(DeepChain, DumpsAreIterative) {
    const unsigned depth = 50000;
    const tt::Function deep = chain(depth);
    std::ostringstream dot, whole, graphml, gml, blif;
    // Every dump format is run on the same long chain of nodes. A recursive walk could exhaust the
    // stack at this depth.
    m.exportDot(dot, deep.edge, true);
    m.exportDot(whole, false);
    m.exportGraphML(graphml, {deep.edge});
    m.exportGML(gml, {deep.edge});
    m.exportBLIF(blif);
    // At least 20 characters per chain node, that is 50000 · 20 = 1000000 characters, shows each
    // dump wrote the whole chain.
    EXPECT_GT(dot.str().size(), depth * 20);
    EXPECT_GT(whole.str().size(), depth * 20);
    EXPECT_GT(graphml.str().size(), depth * 20);
    EXPECT_GT(gml.str().size(), depth * 20);
    EXPECT_GT(blif.str().size(), depth * 20);
}

} // namespace
