/*
 * Builds and-inverter graph nodes and reinitialises recycled ones, computing each AND node's
 * simulation values from its parents. Nodes are allocated from a shared slab pool. The file also
 * prints a node's cone as a nested expression and implements the bit-set operations of VarSupport.
 */
#include "core/node.hpp"

#include "core/manager.hpp"
#include "core/slab_pool.hpp"
#include "sim/sim_vector.hpp"

#include <algorithm>
#include <ostream>

namespace pravix {

// The variable index is stored negated, so variable 3 gets _index -3; variable 0 gets 0, which
// isVar still accepts because it tests _index <= 0.
Node::Node(Manager* m, int variableIndex)
    : _manager(m), _flags(0), _refCount(0), _index(-variableIndex), _satVar(-1), _parent1(), _parent2(),
      _sim(nullptr), _tempSim(0), _nextNode(nullptr), _prevUniqueTableEntry(nullptr),
      _nextUniqueTableEntry(nullptr) {
    if (m->simCreation())
        _sim = m->newSimVector();
}

Node::Node(Manager* m, const Edge& p1, const Edge& p2)
    : _manager(m), _flags(0), _refCount(0), _index(0), _satVar(-1), _parent1(p1), _parent2(p2), _sim(nullptr),
      _tempSim(0), _nextNode(nullptr), _prevUniqueTableEntry(nullptr), _nextUniqueTableEntry(nullptr) {
    // Parents must already have vectors whenever this node gets one, since computeSimulation
    // dereferences both parents' vectors.
    if (m->simCreation())
        _sim = m->newSimVector();
    // This runs after _sim is set so that the new vector is filled too; _flags is still 0 here, so
    // the result is a plain AND.
    computeSimulation();
}

// A recycled node keeps its existing vector and unique-table links; only the vector's contents are
// recomputed.
void Node::reinit(Manager* m, const Edge& p1, const Edge& p2) {
    _manager = m;
    _flags = 0;
    _refCount = 0;
    _index = 0;
    _parent1 = p1;
    _parent2 = p2;
    computeSimulation();
    _nextNode = nullptr;
    _satVar = -1;
}

// Vector (when the node has one) and one-word temporary simulation from the
// parents' values, with the parents' complement bits and the NAND flag.
void Node::computeSimulation() {
    Node* a = _parent1.node();
    Node* b = _parent2.node();
    if (_sim != nullptr)
        _sim->assignAnd(*a->_sim, _parent1.isInverted(), *b->_sim, _parent2.isInverted(), isNAND());
    // Example on the low four bits: parent1 inverted with tempSim 1100 gives wa 0011; with wb 0101
    // the AND is 0001, and a NAND node gets 1110.
    const std::uint64_t wa = _parent1.isInverted() ? ~a->_tempSim : a->_tempSim;
    const std::uint64_t wb = _parent2.isInverted() ? ~b->_tempSim : b->_tempSim;
    _tempSim = isNAND() ? ~(wa & wb) : (wa & wb);
}

Node::~Node() { delete _sim; }

namespace {
using NodePool = SlabPool<sizeof(Node), alignof(Node)>;
} // namespace

void* Node::operator new(std::size_t size) {
    // The pool hands out blocks of exactly sizeof(Node), so any other requested size is rejected.
    assert(size == sizeof(Node));
    (void)size;
    return NodePool::instance().allocate();
}

void Node::operator delete(void* p) noexcept {
    // A null pointer is ignored, as the language requires of delete.
    if (p != nullptr)
        NodePool::instance().release(p);
}

std::size_t Node::slabBytes() { return NodePool::instance().bytes(); }

// The printed form expands the cone as a tree; the expansion runs over an
// explicit stack so that deep graphs print without recursion.
std::ostream& operator<<(std::ostream& os, const Node& root) {
    struct Item {
        const char* text; // printed as is when set
        Edge edge;        // otherwise an edge to expand
    };
    // Items are popped last-in-first-out, so they are pushed in reverse order to print "(p1 & p2)"
    // left to right.
    std::vector<Item> stack;
    auto expandNode = [&stack, &os](const Node& n) {
        if (n.isVar()) {
            const std::string& name = n.manager()->variableName(static_cast<std::size_t>(n.varIndex()));
            if (name.empty())
                os << "v" << n.varIndex();
            else
                os << name;
            return;
        }
        if (n.isNAND())
            os << "~";
        os << "(";
        stack.push_back({")", Edge()});
        stack.push_back({nullptr, n.parent2()});
        stack.push_back({" & ", Edge()});
        stack.push_back({nullptr, n.parent1()});
    };
    expandNode(root);
    while (!stack.empty()) {
        const Item item = stack.back();
        stack.pop_back();
        if (item.text != nullptr) {
            os << item.text;
        } else if (item.edge.word() == 0) {
            os << "F";
        } else if (item.edge.word() == 1) {
            os << "T";
        } else {
            if (item.edge.isInverted())
                os << "~";
            expandNode(*item.edge.node());
        }
    }
    return os;
}

// ---- VarSupport ------------------------------------------------------------

VarSupport::VarSupport(const VarSupport& a, const VarSupport& b) { assignUnion(a, b); }

std::size_t VarSupport::vars() const {
    std::size_t c = 0;
    for (std::uint64_t w : _words)
        c += static_cast<std::size_t>(__builtin_popcountll(w));
    return c;
}

VarSupport& VarSupport::operator|=(const VarSupport& o) {
    if (o._words.size() > _words.size())
        _words.resize(o._words.size(), 0);
    for (std::size_t i = 0; i < o._words.size(); ++i)
        _words[i] |= o._words[i];
    return *this;
}

bool VarSupport::intersects(const VarSupport& o) const {
    // Words past the shorter vector count as zero, so they cannot intersect.
    const std::size_t n = std::min(_words.size(), o._words.size());
    for (std::size_t i = 0; i < n; ++i)
        if ((_words[i] & o._words[i]) != 0)
            return true;
    return false;
}

bool VarSupport::isSubsetOf(const VarSupport& o) const {
    for (std::size_t i = 0; i < _words.size(); ++i) {
        // A set bit in a word beyond o's length makes this set not a subset.
        const std::uint64_t other = i < o._words.size() ? o._words[i] : 0;
        if ((_words[i] & ~other) != 0)
            return false;
    }
    return true;
}

void VarSupport::assignUnion(const VarSupport& a, const VarSupport& b) {
    const bool aLonger = a._words.size() >= b._words.size();
    const VarSupport& longer = aLonger ? a : b;
    const VarSupport& other = aLonger ? b : a;
    // Copying the longer operand keeps every index of the other in range.
    std::vector<std::uint64_t> w = longer._words;
    for (std::size_t i = 0; i < other._words.size(); ++i)
        w[i] |= other._words[i];
    // The result is swapped in only at the end, so a or b may be *this.
    _words.swap(w);
}

VarSupport operator&(const VarSupport& a, const VarSupport& b) {
    VarSupport r;
    const std::size_t n = std::min(a._words.size(), b._words.size());
    // The result is as long as the shorter operand, since higher words would AND to zero.
    r._words.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        r._words[i] = a._words[i] & b._words[i];
    return r;
}

std::ostream& operator<<(std::ostream& os, const VarSupport& s) {
    // Indices print in ascending order, each followed by a space; {1, 65} prints "1 65 ".
    for (std::size_t i = 0; i < s.wordCount() * 64; ++i)
        if (s.contains(i))
            os << i << " ";
    return os;
}

} // namespace pravix
