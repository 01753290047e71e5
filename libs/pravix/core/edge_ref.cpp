/*
 * Implements the public handle `EdgeRef` as a table pointer plus a slot index into an
 * `ExtRefTable`. Building, copying and releasing a handle adjust the slot's count and the table's
 * handle count. Every query goes through getInternal() to the slot's InternalEdgeRef. The Boolean
 * operators are built from the internal AND and negation, and wrap() turns each result into a new
 * handle. The free functions at the end convert between handle vectors and internal edge vectors.
 */
#include "pravix/edge_ref.hpp"

#include "core/ext_ref_table.hpp"
#include "core/manager.hpp"
#include "core/node.hpp"

#include <cassert>
#include <ostream>

namespace pravix {

// A copy names the same slot, so it counts one more handle on the table and one more reference on
// the slot. A handle with no table costs nothing.
EdgeRef::EdgeRef(const EdgeRef& o) : _table(o._table), _slotIndex(o._slotIndex) {
    if (_table != nullptr) {
        _table->addHandle();
        _table->ref(_slotIndex);
    }
}

// insert() returns the existing slot when the edge word is already present, or -1 / -2 for the
// constants, so all handles on one edge share one counted edge.
EdgeRef::EdgeRef(ExtRefTable* table, const InternalEdgeRef& e) : _table(table), _slotIndex(table->insert(e)) {
    _table->addHandle();
}

EdgeRef::~EdgeRef() { release(); }

// Assigning a handle to itself (same table and slot) does nothing. Otherwise the new slot and
// handle are counted before the old ones are released.
EdgeRef& EdgeRef::operator=(const EdgeRef& o) {
    if (_table == o._table && _slotIndex == o._slotIndex)
        return *this;
    if (o._table != nullptr) {
        o._table->addHandle();
        o._table->ref(o._slotIndex);
    }
    release();
    _table = o._table;
    _slotIndex = o._slotIndex;
    return *this;
}

// _table is cleared first. deref() must come before dropHandle(), because dropping the last handle
// of an orphaned table deletes the table. The index is reset to 0 whether or not a table was held.
void EdgeRef::release() {
    if (_table != nullptr) {
        ExtRefTable* t = _table;
        _table = nullptr;
        t->deref(_slotIndex);
        t->dropHandle();
    }
    _slotIndex = 0;
}

const InternalEdgeRef& EdgeRef::getInternal() const {
    assert(isValid());
    // A handle that outlived its manager may still be copied and released,
    // but its function is gone.
    assert(!_table->orphaned() || _slotIndex < 0);
    // Negative indices are the constants, -1 for false and -2 for true, which lookup() answers
    // without a slot.
    return _table->lookup(_slotIndex);
}

bool EdgeRef::isConstant() const { return getInternal().isConstant(); }

// Constant edges carry no node, so asking a constant whether it is a variable fails the assertion.
bool EdgeRef::isVariable() const {
    Node* n = getInternal().node();
    assert(n != 0);
    return n->isVar();
}

bool EdgeRef::isInverted() const { return getInternal().isInverted(); }

unsigned EdgeRef::variableIndex() const {
    Node* n = getInternal().node();
    assert(n != 0 && n->isVar());
    return static_cast<unsigned>(n->varIndex());
}

std::size_t EdgeRef::nodeCount() const { return getInternal().nodeCount(); }

const std::string& EdgeRef::variableName() const {
    Node* n = getInternal().node();
    assert(n != 0);
    assert(n->isVar());
    return n->manager()->variableName(static_cast<std::size_t>(n->varIndex()));
}

EdgeRef EdgeRef::notIf(bool negate) const { return negate ? !*this : *this; }

EdgeRef EdgeRef::operator!() const { return wrap(!getInternal()); }

EdgeRef EdgeRef::operator&(const EdgeRef& b) const { return wrap(getInternal() & b.getInternal()); }

// De Morgan: a | b is computed as NOT(NOT a AND NOT b).
EdgeRef EdgeRef::operator|(const EdgeRef& b) const { return wrap(!((!getInternal()) & (!b.getInternal()))); }

namespace {
// The three ANDs shared by XOR and XNOR, in their fixed order; returns t3,
// which is XNOR(a, b).
InternalEdgeRef xnorEdge(const InternalEdgeRef& a, const InternalEdgeRef& b) {
    // Trace: t1 is b AND NOT a and t2 is a AND NOT b, so NOT t2 AND NOT t1 is true exactly when a
    // and b agree. For example, a=b=1 gives t1=t2=0 and a result of 1.
    const InternalEdgeRef t1 = b & (!a);
    const InternalEdgeRef t2 = a & (!b);
    return (!t2) & (!t1);
}
} // namespace

EdgeRef EdgeRef::operator^(const EdgeRef& b) const { return wrap(!xnorEdge(getInternal(), b.getInternal())); }

EdgeRef EdgeRef::equivalence(const EdgeRef& b) const { return wrap(xnorEdge(getInternal(), b.getInternal())); }

// Two ANDs: u1 = NOT a AND NOT e and u2 = a AND NOT t, giving NOT u2 AND NOT u1. With a=1, u1 is 0
// and the result is NOT u2 = t. With a=0, u2 is 0 and the result is NOT u1 = e.
EdgeRef EdgeRef::ite(const EdgeRef& t, const EdgeRef& e) const {
    const InternalEdgeRef& a = getInternal();
    const InternalEdgeRef u1 = (!a) & (!e.getInternal());
    const InternalEdgeRef u2 = a & (!t.getInternal());
    return wrap((!u2) & (!u1));
}

// Compares edge words, so handles are equal only when they name the same node with the same
// complement bit. Equal functions built as different graphs compare unequal.
bool EdgeRef::operator==(const EdgeRef& b) const { return getInternal().word() == b.getInternal().word(); }

bool EdgeRef::structurallyAntivalent(const EdgeRef& b) const {
    return Manager::structurallyAntivalent(getInternal(), b.getInternal());
}

// Word 1 is constant true and word 0 is constant false; no node edge has either word.
bool EdgeRef::isOne() const { return getInternal().word() == 1; }
bool EdgeRef::isZero() const { return getInternal().word() == 0; }

// Scans every variable index from 0 up, so the indices come out ascending and the cost grows with
// the variable count, not with the support size. A constant gives an empty vector.
std::vector<int> EdgeRef::support() const {
    const InternalEdgeRef& e = getInternal();
    std::vector<int> result;
    if (e.isConstant())
        return result;
    const VarSupport supp = e.node()->support();
    assert(supp.vars() > 0);
    result.reserve(supp.vars());
    const std::size_t count = e.node()->manager()->variableCount();
    for (std::size_t i = 0; i < count; ++i)
        if (supp.contains(i))
            result.push_back(static_cast<int>(i));
    assert(result.size() == supp.vars());
    return result;
}

// Holds its own counted copy of the edge while building. It creates one handle per support
// variable in the manager's table, in ascending index order.
std::vector<EdgeRef> EdgeRef::supportVariables() const {
    std::vector<EdgeRef> result;
    const InternalEdgeRef e = getInternal();
    if (e.isConstant())
        return result;
    Manager* m = e.node()->manager();
    const std::vector<int> indices = support();
    result.reserve(indices.size());
    for (int i : indices)
        result.emplace_back(m->extRefTable(), m->variableInternal(static_cast<std::size_t>(i)));
    return result;
}

std::vector<EdgeRef> toEdgeRefVector(ExtRefTable* table, const std::vector<InternalEdgeRef>& v) {
    std::vector<EdgeRef> result;
    result.reserve(v.size());
    for (const InternalEdgeRef& e : v)
        result.emplace_back(table, e);
    return result;
}

std::vector<InternalEdgeRef> toInternalVector(const std::vector<EdgeRef>& v) {
    std::vector<InternalEdgeRef> result;
    result.reserve(v.size());
    for (const EdgeRef& e : v)
        result.push_back(e.getInternal());
    return result;
}

// Prints through the Edge form of the internal edge.
std::ostream& operator<<(std::ostream& os, const EdgeRef& e) { return os << static_cast<const Edge&>(e.getInternal()); }

} // namespace pravix
