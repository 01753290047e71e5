/*
 * Implements edge hashing, printing and the conjunct search, the reference-counted
 * InternalEdgeRef, and balanced AND/OR reduction of edge vectors. An edge word holds a node with
 * its inversion flag in the low bit; words 0 and 1 are the constants false and true and have no
 * node. InternalEdgeRef keeps the manager's reference count in step: its constructors and copy
 * assignment ref a non-null node they take on, its destructor, clear and replacement deref the
 * node they let go, and move assignment hands the reference over unchanged. Its AND sends two
 * non-constant operands to the manager and folds constants itself, and the vector reductions are
 * built on it.
 */
#include "core/edge.hpp"

#include "core/manager.hpp"
#include "core/node.hpp"

#include <cassert>
#include <ostream>

namespace pravix {

std::uint64_t Edge::hash() const {
    assert(!isConstant());
    // The index is widened before doubling: 2 * (2^31 - 2) does not fit 32 bits.
    const std::int64_t h = 2 * static_cast<std::int64_t>(node()->_index) + (isInverted() ? 1 : 0);
    return static_cast<std::uint64_t>(h);
}

std::size_t Edge::nodeCount() const { return isConstant() ? 0 : node()->nodeCount(); }

std::ostream& operator<<(std::ostream& os, const Edge& e) {
    if (e.word() == 0)
        return os << "F";
    if (e.word() == 1)
        return os << "T";
    if (e.isInverted())
        os << "~";
    return os << *e.node();
}

int conjunctPolarity(const Edge& f, const Edge& g) {
    assert(!f.isConstant());
    std::vector<Edge> stack;
    // Searches f's AND tree, following edges whose function is the AND of their node's inputs, for
    // g's node. It returns 1 if that node appears with g's inversion, -1 with the opposite
    // inversion, and 0 if absent. The constant at the bottom is a sentinel: popping it with the
    // stack left empty ends the search.
    stack.push_back(Edge::constFalse());
    Edge e = f;
    for (;;) {
        Node* n = e.node();
        if (n != nullptr && n == g.node())
            return e.isInverted() == g.isInverted() ? 1 : -1;
        // The search descends into parent1 first and keeps parent2 for later. A constant popped
        // midway has no node and just leads to the next pop.
        if (n != nullptr && !n->isVar() && e.isInverted() == n->isNAND()) {
            stack.push_back(n->parent2());
            e = n->parent1();
            continue;
        }
        e = stack.back();
        stack.pop_back();
        if (e.isConstant() && stack.empty())
            return 0;
    }
}

// ---- InternalEdgeRef ----------------------------------------------------------

InternalEdgeRef::InternalEdgeRef(Node* n, bool complement) : Edge(n, complement) {
    if (n != nullptr)
        n->manager()->ref(n);
}

InternalEdgeRef::InternalEdgeRef(const Edge& e) : Edge(e) {
    if (Node* n = node())
        n->manager()->ref(n);
}

InternalEdgeRef::InternalEdgeRef(const InternalEdgeRef& o) : Edge(o) {
    if (Node* n = node())
        n->manager()->ref(n);
}

InternalEdgeRef::~InternalEdgeRef() {
    if (Node* n = node())
        n->manager()->deref(n);
}

void InternalEdgeRef::clear() {
    Node* n = node();
    // The word is cleared before the release, so this ref already holds no node when deref runs.
    _word = 0;
    if (n != nullptr)
        n->manager()->deref(n);
}

void InternalEdgeRef::setNode(Node* n) {
    Node* old = node();
    assert(old == 0 || n == 0 || (old->manager() == n->manager()));
    if (n == old)
        return;
    // The new node is referenced before the old one is released, so the
    // release can never take the new node's last reference.
    if (n != nullptr)
        n->manager()->ref(n);
    // Replaces only the node and keeps the current inversion bit.
    _word = Edge(n, isInverted()).word();
    if (old != nullptr)
        old->manager()->deref(old);
}

InternalEdgeRef& InternalEdgeRef::operator=(const InternalEdgeRef& o) {
    if (this == &o)
        return *this;
    setNode(o.node());
    // setNode kept this ref's inversion, so the low bit is then copied from o.
    _word = (_word & ~std::uint64_t(1)) | (o._word & 1u);
    return *this;
}

InternalEdgeRef& InternalEdgeRef::operator=(InternalEdgeRef&& o) noexcept {
    if (this == &o)
        return *this;
    Node* old = node();
    _word = o._word;
    // Zeroing o means its destructor releases nothing, so the reference passes over without
    // touching the count.
    o._word = 0;
    if (old != nullptr)
        old->manager()->deref(old);
    return *this;
}

InternalEdgeRef InternalEdgeRef::operator!() const { return InternalEdgeRef(!static_cast<const Edge&>(*this)); }

InternalEdgeRef InternalEdgeRef::notIf(bool negate) const {
    return InternalEdgeRef(static_cast<const Edge&>(*this).notIf(negate));
}

InternalEdgeRef InternalEdgeRef::operator&(const InternalEdgeRef& b) const {
    Statistics& s = Statistics::instance();
    ++s.andCalls;
    if (!isConstant() && !b.isConstant())
        return node()->manager()->And(*this, b);
    ++s.constantOperand;
    // With a constant operand, constant true returns the other operand and constant false gives
    // the default ref.
    const InternalEdgeRef& c = isConstant() ? *this : b;
    const InternalEdgeRef& o = isConstant() ? b : *this;
    if (c.word() == 1)
        return o;
    return InternalEdgeRef();
}

namespace {

template <bool OR> InternalEdgeRef combineVector(std::vector<InternalEdgeRef>& v) {
    if (v.empty())
        return OR ? InternalEdgeRef(nullptr, false) : InternalEdgeRef(nullptr, true);
    std::size_t n = v.size();
    // Pairwise levels keep the result's depth logarithmic. For example, five entries combine (0,1)
    // and (2,3) and carry entry 4 to slot 2; then three become two, and two become one. Slot j is
    // written only after slots 2j and 2j+1 are read, so no unread entry is overwritten.
    while (n > 1) {
        for (std::size_t j = 0; j < n / 2; ++j) {
            if (OR)
                v[j] = !((!v[2 * j]) & (!v[2 * j + 1]));
            else
                v[j] = v[2 * j] & v[2 * j + 1];
        }
        if (n % 2 == 1)
            v[n / 2] = v[n - 1];
        const std::size_t kept = (n + 1) / 2;
        // Clearing the slots no longer used releases their references early. The vector keeps its
        // size, and v[0] keeps the result.
        for (std::size_t j = kept; j < n; ++j)
            v[j].clear();
        n = kept;
    }
    return v[0];
}

} // namespace

InternalEdgeRef andVector(std::vector<InternalEdgeRef>& v) { return combineVector<false>(v); }
InternalEdgeRef orVector(std::vector<InternalEdgeRef>& v) { return combineVector<true>(v); }

} // namespace pravix
