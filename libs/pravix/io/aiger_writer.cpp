// AIGER writers: the binary "aig" and ASCII "aag" forms of chosen outputs,
// of every live handle, and of the whole graph. Combinational only: the latch
// count is always 0.
//
// Literals: every written node gets an even number; an edge is its node's
// number plus its complement bit. A NAND-flagged node is written as the plain
// AND of its parents, so its flag is folded into every reference to it:
// lit(e) = lit(node) ^ complement(e) ^ nand(node). Constant edges are the
// literals 0 and 1 and carry no node.
//
// The binary form relies on each gate's number exceeding both of its input
// literals; the post-order numbering below guarantees it.
#include "core/manager.hpp"
#include "core/node_numbering.hpp"
#include "core/walks.hpp"

#include <ostream>

namespace pravix {

namespace {

// The literal of an edge whose node (if any) carries the number nodeLiteral.
std::uint64_t edgeLiteral(std::uint64_t nodeLiteral, const Edge& e) {
    if (e.isConstant())
        return e.word();
    return nodeLiteral ^ (e.isInverted() ? 1u : 0u) ^ (e.node()->isNAND() ? 1u : 0u);
}

// Everything a buffered writer could not hand on shows up once the stream is
// flushed, so the answer is only trustworthy after the flush.
bool finish(std::ostream& out) {
    out.flush();
    return !out.fail();
}

// Numbers the cones of a list of outputs: inputs first (the shared support in
// the order its walk reaches the variables), then AND gates in post-order,
// gates under the last output first.
class AigerNumbering {
public:
    // The support walk takes the traversal marks itself, so it runs before
    // the numbering claims them.
    AigerNumbering(Manager& m, const std::vector<Edge>& outputs)
        : _support(m.sharedSupport(outputs)), _numbers(m) {
        for (int v : _support) {
            assert(m.isVarIndexValid(static_cast<std::size_t>(v)));
            Node* n = m.variableNode(static_cast<std::size_t>(v));
            assert(n->isVar());
            assert(!numbered(n));
            inputs.push_back(n);
            _numbers.set(n, 2 * inputs.size());
        }

        std::vector<Node*>& stack = _numbers.stack();
        for (const Edge& e : outputs)
            if (!e.isConstant())
                stack.push_back(e.node());
        postOrder(
            stack, [this](const Node* n) { return numbered(n); },
            [this](Node* n) {
                assert(!n->isVar());
                gates.push_back(n);
                _numbers.set(n, 2 * (inputs.size() + gates.size()));
            });
    }

    std::uint64_t literal(const Edge& e) const { return edgeLiteral(e.isConstant() ? 0 : _numbers.get(e.node()), e); }
    std::uint64_t gateLiteral(const Node* n) const { return _numbers.get(n); }
    std::uint64_t maxVariable() const { return inputs.size() + gates.size(); }

    std::vector<Node*> inputs;
    std::vector<Node*> gates;

private:
    // Constant parent edges have no node and count as numbered.
    bool numbered(const Node* n) const { return n == nullptr || _numbers.has(n); }

    std::vector<int> _support;
    NodeNumbering _numbers;
};

void writeHeader(std::ostream& out, const char* format, const AigerNumbering& num, std::size_t outputCount) {
    out << format << " " << num.maxVariable() << " " << num.inputs.size() << " 0 " << outputCount << " "
        << num.gates.size() << "\n";
}

void writeOutputs(std::ostream& out, const AigerNumbering& num, const std::vector<Edge>& outputs) {
    for (const Edge& e : outputs)
        out << num.literal(e) << "\n";
}

// Inputs are named by the variables' text form (the name, or v and the index
// when the name is empty), outputs by the caller's names.
void writeSymbols(std::ostream& out, const AigerNumbering& num, const std::vector<std::string>& outputNames) {
    for (std::size_t j = 0; j < num.inputs.size(); ++j)
        out << "i" << j << " " << *num.inputs[j] << "\n";
    for (std::size_t j = 0; j < outputNames.size(); ++j)
        out << "o" << j << " " << outputNames[j] << "\n";
}

// The ASCII form without the non-empty precondition, so that the form for all
// live handles can write a file without outputs when no handle is live.
bool writeAscii(Manager& m, std::ostream& out, const std::vector<Edge>& outputs,
                const std::vector<std::string>& outputNames) {
    const AigerNumbering num(m, outputs);
    writeHeader(out, "aag", num, outputs.size());
    for (std::size_t j = 1; j <= num.inputs.size(); ++j)
        out << 2 * j << "\n";
    writeOutputs(out, num, outputs);
    for (const Node* g : num.gates)
        out << num.gateLiteral(g) << " " << num.literal(g->parent1()) << " " << num.literal(g->parent2())
            << "\n";
    writeSymbols(out, num, outputNames);
    return finish(out);
}

} // namespace

void Manager::writeAIGERDelta(std::ostream& out, std::uint64_t value) {
    while (value >= 128) {
        out.put(static_cast<char>((value & 0x7f) | 0x80));
        value >>= 7;
    }
    out.put(static_cast<char>(value));
}

bool Manager::exportAIGERBinary(std::ostream& out, const std::vector<Edge>& outputs,
                                const std::vector<std::string>& outputNames) {
    assert(outputs.size() == outputNames.size());
    assert(outputs.size() >= 1);
    const AigerNumbering num(*this, outputs);
    writeHeader(out, "aig", num, outputs.size());
    writeOutputs(out, num, outputs);
    for (const Node* g : num.gates) {
        const std::uint64_t lhs = num.gateLiteral(g);
        std::uint64_t rhs0 = num.literal(g->parent1());
        std::uint64_t rhs1 = num.literal(g->parent2());
        if (rhs0 < rhs1)
            std::swap(rhs0, rhs1);
        assert(lhs > rhs0);
        writeAIGERDelta(out, lhs - rhs0);
        writeAIGERDelta(out, rhs0 - rhs1);
    }
    writeSymbols(out, num, outputNames);
    return finish(out);
}

bool Manager::exportAIGER(std::ostream& out, const std::vector<Edge>& outputs,
                          const std::vector<std::string>& outputNames) {
    assert(outputs.size() == outputNames.size());
    assert(outputs.size() >= 1);
    return writeAscii(*this, out, outputs, outputNames);
}

bool Manager::exportAIGER(std::ostream& out, const std::vector<EdgeRef>& outputs,
                          const std::vector<std::string>& outputNames, bool ascii) {
    std::vector<Edge> edges;
    edges.reserve(outputs.size());
    for (const EdgeRef& r : outputs)
        edges.push_back(r.getInternal());
    return ascii ? exportAIGER(out, edges, outputNames) : exportAIGERBinary(out, edges, outputNames);
}

bool Manager::exportAIGER(std::ostream& out) {
    std::vector<Edge> outputs;
    std::vector<std::string> names;
    for (const ExtRefTable::Slot& s : _extRefTable->slots()) {
        if (s._refCount == 0)
            continue;
        names.push_back("root" + std::to_string(outputs.size()));
        outputs.push_back(s._target);
    }
    return writeAscii(*this, out, outputs, names);
}

bool Manager::exportAIGER(std::ostream& out, AIGERMode mode) {
    assert(mode == AIGER_ASCIIMode);
    (void)mode;
    const std::uint64_t vars = _variables.size();
    assert(_nodeCount >= vars);
    out << "aag " << _nodeCount << " " << vars << " 0 0 " << (_nodeCount - vars) << "\n";
    for (std::uint64_t i = 1; i <= vars; ++i)
        out << 2 * i << "\n";

    // The node list holds every AND node after its parents, so one pass can
    // number a node and write its gate. Numbers live in the scratch word.
    lockFlags<Node::Mark1>();
    auto nodeLiteral = [](const Edge& e) -> std::uint64_t {
        if (e.isConstant())
            return 0;
        const Node* p = e.node();
        return p->isVar() ? 2 * (static_cast<std::uint64_t>(p->varIndex()) + 1) : p->_scratch[0];
    };
    std::uint64_t gates = 0;
    for (Node* n = _nodes; n != nullptr; n = n->nextNode()) {
        if (n->isVar() || n->refCount() == 0)
            continue;
        ++gates;
        n->_scratch[0] = 2 * (vars + gates);
        out << n->_scratch[0] << " " << edgeLiteral(nodeLiteral(n->parent1()), n->parent1()) << " "
            << edgeLiteral(nodeLiteral(n->parent2()), n->parent2()) << "\n";
    }
    unlockFlags<Node::Mark1>();
    assert(vars + gates == _nodeCount);

    for (std::size_t i = 0; i < _variables.size(); ++i)
        out << "i" << i << " " << _variableNames[i] << "\n";
    return finish(out);
}

} // namespace pravix
