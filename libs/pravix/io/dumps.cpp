// Diagnostic dumps of the graph for outside tools: BLIF, Graphviz dot,
// GraphML, GML, the variables' simulation vectors and the matrix of pairwise
// simulation differences. Nodes are named by their addresses; the constant,
// which has no node, by 0. Every walk keeps its stack and its set of written
// nodes off the call stack, so deep graphs dump like shallow ones.
#include "core/manager.hpp"
#include "core/node_numbering.hpp"
#include "core/walks.hpp"

#include <algorithm>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <unordered_map>

namespace pravix {

namespace {

// Wraps a node pointer so that streaming it writes the node's name. The null pointer is written as
// 0, so with the "n" prefix used by the dot and GraphML writers it names the same n0 node those
// writers declare for a constant root.
struct Name {
    const Node* node;
};

std::ostream& operator<<(std::ostream& out, Name n) {
    if (n.node == nullptr)
        return out << "0";
    return out << static_cast<const void*>(n.node);
}

// A handle slot counts as an output only while its reference count is nonzero. The BLIF and
// whole-graph dot dumps skip every other slot.
bool isLive(const ExtRefTable::Slot& s) { return s._refCount != 0; }

// Pops nodes from the numbering's stack until it is empty; each node not yet
// written is handed to `write`, marked, and for an AND node its parents are
// pushed, parent 1 first.
template <typename Write> void preOrderWalk(NodeNumbering& written, Write write) {
    // The caller seeds this stack before the call. The walk drains it, and the numbering persists
    // across calls, so later walks stop at nodes already written.
    std::vector<Node*>& stack = written.stack();
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        // A shared node is pushed once per user, so the stack can hold it several times; this
        // check writes it only once. The value stored by set is never read, only membership.
        if (written.has(n))
            continue;
        write(n);
        written.set(n, 0);
        if (!n->isVar()) {
            // Parent 2 is pushed last and so popped first: its cone is written before parent 1's.
            stack.push_back(n->parent1().node());
            stack.push_back(n->parent2().node());
        }
    }
}

// Pushes the nodes of the non-constant roots in order; answers whether some
// root is constant.
bool pushRoots(std::vector<Node*>& stack, const std::vector<InternalEdgeRef>& roots) {
    bool constant = false;
    for (const Edge& e : roots) {
        // A constant root pushes nothing; it only sets the flag so that the caller declares the n0
        // node.
        if (e.isConstant())
            constant = true;
        else
            stack.push_back(e.node());
    }
    return constant;
}

// ---- dot ----------------------------------------------------------------------

void dotNode(std::ostream& out, const Node* n, bool withIndex) {
    // Variables become boxes labelled by their streamed form, prefixed by the index when asked.
    // AND nodes become circles, dotted when NAND, each with one arrow per parent; an arrow points
    // from node to parent and is dotted when that edge is complemented.
    if (n->isVar()) {
        out << "n" << Name{n} << " [label=\"";
        if (withIndex)
            out << n->index() << ": ";
        out << *n << "\" shape=box];" << std::endl;
        return;
    }
    out << "n" << Name{n};
    if (withIndex)
        out << " [label=\"" << n->index() << "\" ";
    else
        out << " [label=\"\" ";
    out << "shape=circle" << (n->isNAND() ? " style=dotted" : "") << "];" << std::endl;
    for (const Edge* p : {&n->parent1(), &n->parent2()})
        out << "n" << Name{n} << " -> n" << Name{p->node()} << (p->isInverted() ? "[style=dotted]" : "") << ";"
            << std::endl;
}

void dotRoots(std::ostream& out, const std::vector<InternalEdgeRef>& roots) {
    out << "subgraph roots {" << std::endl;
    for (std::size_t k = 0; k < roots.size(); ++k) {
        out << "root" << k << " [shape=\"house\"];" << std::endl;
        out << "root" << k << " -> n" << Name{roots[k].node()} << (roots[k].isInverted() ? "[style=dotted]" : "")
            << ";" << std::endl;
    }
    // Closes both the roots subgraph and the digraph opened by the caller, so this must be the
    // last thing written.
    out << "}" << std::endl << "}" << std::endl;
}

void dotOfRoots(Manager& m, std::ostream& out, const std::vector<InternalEdgeRef>& roots, bool withIndex) {
    out << "digraph G {" << std::endl;
    {
        // The braces confine the numbering to the walk, so it is destroyed before the roots are
        // written.
        NodeNumbering written(m);
        if (pushRoots(written.stack(), roots))
            out << "n0 [label=\"false\" shape=box];" << std::endl;
        preOrderWalk(written, [&](Node* n) { dotNode(out, n, withIndex); });
    }
    dotRoots(out, roots);
}

// ---- GML ------------------------------------------------------------------------

void gmlNode(std::ostream& out, int id, int count, int maxCount) {
    // Diameter grows linearly from 30 at fan-out 0 to 120 at the largest fan-out; for example,
    // count 1 with maxCount 3 gives 60.
    const double size = count * 90.0 / maxCount + 30.0;
    out << "node [\n"
        << "id " << id << "\n"
        << "graphics [\n"
        << "type \"oval\"\n"
        << "w " << size << "\n"
        << "h " << size << "\n"
        << "hasOutline   0\n"
        << "fill \"" << Manager::gmlColor(count, maxCount) << "\"\n"
        << "]\n"
        << "]\n";
}

void gmlEdge(std::ostream& out, int source, int target) {
    out << "edge [\n"
        << "source " << source << "\n"
        << "target " << target << "\n"
        << "graphics [\n"
        << "targetArrow \"standard\"\n"
        << "fill \"#FCD605\"\n"
        << "]\n"
        << "]\n";
}

} // namespace

void Manager::exportBLIF(std::ostream& out) {
    out << ".model aigdump" << std::endl << "\n# inputs" << std::endl;
    // Each variable is declared under its own streamed name.
    for (const Node* v : _variables)
        out << ".inputs " << *v << std::endl;

    out << "\n# outputs" << std::endl;
    bool constant = false;
    std::size_t i = 0;
    for (const ExtRefTable::Slot& s : _extRefTable->slots()) {
        if (!isLive(s))
            continue;
        // Outputs are numbered in live-slot order. The output-mapping loop below walks the same
        // slots with the same skip, so outN names the same slot in both places.
        out << ".outputs out" << i++ << std::endl;
        constant = constant || s._target.isConstant();
    }

    out << "\n# input mapping" << std::endl;
    // Buffers each variable's name onto its address signal, which is the name the AND covers use
    // for their inputs.
    for (const Node* v : _variables)
        out << ".names " << *v << " " << Name{v} << std::endl << "1 1" << std::endl;

    if (constant)
        out << "\n# constant" << std::endl << ".names const0" << std::endl;

    // A node's signal already includes its NAND flag; edges add their
    // complement bits through the cover.
    out << "\n# internal signals" << std::endl;
    // Nodes with reference count 0 are skipped. Example: a NAND node whose parent 2 is
    // complemented gets the single row "10 0", which lists the input pattern on which its signal
    // is 0.
    for (const Node* n = _nodes; n != nullptr; n = n->nextNode()) {
        if (n->isVar() || n->refCount() == 0)
            continue;
        out << ".names " << Name{n->parent1().node()} << " " << Name{n->parent2().node()} << " " << Name{n}
            << std::endl;
        out << (n->parent1().isInverted() ? "0" : "1") << (n->parent2().isInverted() ? "0" : "1") << " "
            << (n->isNAND() ? "0" : "1") << std::endl;
    }

    out << "\n# output mapping" << std::endl;
    std::size_t j = 0;
    for (const ExtRefTable::Slot& s : _extRefTable->slots()) {
        if (!isLive(s))
            continue;
        if (s._target.isConstant())
            out << ".names const0 out" << j << std::endl;
        else
            out << ".names " << Name{s._target.node()} << " out" << j << std::endl;
        // "0 1" makes the output 1 exactly when its source is 0, so a complemented constant output
        // comes out true.
        out << (s._target.isInverted() ? "0 1" : "1 1") << std::endl;
        ++j;
    }
    out << "\n.end" << std::endl;
}

void Manager::exportDot(std::ostream& out, bool withIndex) {
    std::vector<InternalEdgeRef> roots;
    // Only live, non-constant slots become roots here; constant slots get no root node in this
    // dump.
    for (const ExtRefTable::Slot& s : _extRefTable->slots())
        if (isLive(s) && !s._target.isConstant())
            roots.push_back(s._target);
    out << "digraph G {" << std::endl;
    {
        NodeNumbering written(*this);
        // Every live node seeds a walk. The shared numbering makes each walk stop at nodes already
        // written, so each live node is written once.
        for (Node* n = _nodes; n != nullptr; n = n->nextNode()) {
            if (n->refCount() == 0)
                continue;
            written.stack().push_back(n);
            preOrderWalk(written, [&](Node* t) { dotNode(out, t, withIndex); });
        }
    }
    dotRoots(out, roots);
}

void Manager::exportDot(std::ostream& out, const std::vector<InternalEdgeRef>& roots, bool withIndex) {
    dotOfRoots(*this, out, roots, withIndex);
}

void Manager::exportDot(std::ostream& out, const std::vector<EdgeRef>& roots, bool withIndex) {
    dotOfRoots(*this, out, toInternalVector(roots), withIndex);
}

void Manager::exportDot(std::ostream& out, const InternalEdgeRef& root, bool withIndex) {
    dotOfRoots(*this, out, {root}, withIndex);
}

void Manager::exportDot(std::ostream& out, const EdgeRef& root, bool withIndex) {
    dotOfRoots(*this, out, {root.getInternal()}, withIndex);
}

void Manager::exportGraphML(std::ostream& out, const std::vector<EdgeRef>& roots) {
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\"\n"
        << "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
        << "xsi:schemaLocation=\"http://graphml.graphdrawing.org/xmlns\n"
        << "http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd\">\n"
        << "<graph id=\"AIG\" edgedefault=\"directed\">\n";
    const std::vector<InternalEdgeRef> edges = toInternalVector(roots);
    {
        NodeNumbering written(*this);
        // A constant root is written as the bare node n0; its root edge further down targets n0 as
        // well.
        if (pushRoots(written.stack(), edges))
            out << "<node id=\"n0\"/>\n";
        preOrderWalk(written, [&out](Node* n) {
            out << "<node id=\"n" << Name{n} << "\"/>\n";
            if (!n->isVar())
                for (const Edge* p : {&n->parent1(), &n->parent2()})
                    out << "<edge source=\"n" << Name{n} << "\" target=\"n" << Name{p->node()} << "\"/>\n";
        });
    }
    for (std::size_t k = 0; k < edges.size(); ++k) {
        out << "<node id=\"root" << k << "\"/>\n";
        out << "<edge source=\"root" << k << "\" target=\"n" << Name{edges[k].node()} << "\"/>\n";
    }
    out << "</graph>\n"
        << "</graphml>\n";
}

void Manager::exportGML(std::ostream& out, const std::vector<EdgeRef>& roots) {
    out << "graph [\n"
        << "id 0\n"
        << "version 0\n"
        << "directed 1\n"
        << "hierarchical 1\n";
    const std::vector<InternalEdgeRef> edges = toInternalVector(roots);

    // Fan-out counts: every AND node counts once for each of its parents when
    // it is finished, then each root once for its node.
    std::unordered_map<const Node*, int> count;
    auto counted = [&count](const Node* n) { return count.count(n) != 0; };
    std::vector<Node*> stack;
    pushRoots(stack, edges);
    // Post-order finishes parents first, so their entries already exist when t increments them.
    // The emplace then adds t with 0, and t's users add to it later.
    postOrder(stack, counted, [&count](Node* t) {
        if (!t->isVar()) {
            ++count[t->parent1().node()];
            ++count[t->parent2().node()];
        }
        count.emplace(t, 0);
    });
    for (const Edge& e : edges)
        if (!e.isConstant())
            ++count[e.node()];
    // maxCount stays -1 only when no root is non-constant, and in that case gmlNode is never
    // reached.
    int maxCount = -1;
    for (const auto& c : count)
        maxCount = std::max(maxCount, c.second);

    // Identifiers in writing order; the constant, when a root, comes first.
    std::unordered_map<const Node*, int> ids;
    int nextId = 0;
    // The stack is empty after the counting walk, so it is refilled here for the writing walk.
    if (pushRoots(stack, edges))
        out << "node [\n"
            << "id " << nextId++ << "\n"
            << "label \"F\"\n"
            << "graphics [\n"
            << "type \"oval\"\n"
            << "hasOutline   0\n"
            << "]\n"
            << "]\n";
    auto written = [&ids](const Node* n) { return ids.count(n) != 0; };
    // Post-order gives each parent its id before any node that uses it, which the asserts check.
    // Edges run from a node's id to its parents' ids.
    postOrder(stack, written, [&](Node* t) {
        const int id = nextId++;
        ids.emplace(t, id);
        gmlNode(out, id, count.at(t), maxCount);
        if (!t->isVar()) {
            assert(ids.find(t->parent1().node()) != ids.end());
            assert(ids.find(t->parent2().node()) != ids.end());
            gmlEdge(out, id, ids.at(t->parent1().node()));
            gmlEdge(out, id, ids.at(t->parent2().node()));
        }
    });
    out << "]\n";
}

std::string Manager::gmlColor(int a, int b) {
    // A straight run from (15, 151, 89) at fan-out 1 to (44, 117, 191) at the
    // largest fan-out. With a largest fan-out of 1 there is no run, and every
    // node gets the colour of fan-out 1.
    int red = 15, green = 151, blue = 89;
    // Example with b = 3 (c = 2) and a = 2: red is 14.5·2 + 0.5 = 29.5, truncated to 29; green is
    // −17·2 + 168 = 134; blue is 51·2 + 38 = 140. The result is written as #1D868C.
    if (b > 1) {
        const double c = static_cast<double>(b) - 1;
        const double x = static_cast<double>(a);
        // Evaluated exactly in this order: the results are truncated, and a
        // regrouped formula can land on the other side of an integer.
        red = static_cast<int>((29 / c) * x + (15 - 29 / c));
        green = static_cast<int>((-34 / c) * x + (151 - (-34 / c)));
        blue = static_cast<int>((102 / c) * x + (89 - 102 / c));
    }
    std::ostringstream s;
    // Each component is written as two uppercase hex digits, zero-padded. setw applies only to the
    // next insertion, so it is repeated for each component.
    s << "#" << std::uppercase << std::hex << std::setfill('0') << std::setw(2) << red << std::setw(2) << green
      << std::setw(2) << blue;
    return s.str();
}

void Manager::exportSimulation(std::ostream& out) {
    assert(simCreation() == true);
    out << _variables.size() << " " << 512 << "\n";
    for (const Node* v : _variables) {
        // One line per variable, in variable order, holding that variable's simulation vector.
        v->sim().print(out);
        out << "\n";
    }
}

void Manager::exportSeparationMatrix(std::ostream& out, int patterns) {
    assert(simCreation());
    // The simulation table is refreshed first, so the vectors compared below reflect the current
    // graph.
    updateSimTable(true);
    // A pattern count outside 1..4096 falls back to 4096; for example, 0 or 5000 both give 4096.
    const std::size_t k = (patterns >= 1 && patterns <= 4096) ? static_cast<std::size_t>(patterns) : 4096;
    // The header holds the number of unordered node pairs and the pattern count; for example, 4
    // nodes give 6 pair lines.
    out << _nodeCount * (_nodeCount - 1) / 2 << " " << k << std::endl;
    for (const Node* r = _nodes; r != nullptr; r = r->nextNode()) {
        for (const Node* s = r->nextNode(); s != nullptr; s = s->nextNode()) {
            for (std::size_t j = 0; j < k; ++j) {
                // Pattern j lives in word j/64 at bit j%64, so j = 70 reads bit 6 of word 1. A 1
                // marks a pattern on which the two nodes differ.
                const std::uint64_t d = r->sim().bin(j / 64) ^ s->sim().bin(j / 64);
                out << (((d >> (j % 64)) & 1) ? "1 " : "0 ");
            }
            out << std::endl;
        }
    }
}

} // namespace pravix
