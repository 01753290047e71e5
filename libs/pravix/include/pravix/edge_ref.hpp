// `EdgeRef`: the counted handle through which code outside the graph library
// holds graph functions. It names a slot of its graph's external reference
// table; comparisons always compare the edges behind the slots. A handle must
// be released before its graph is deleted (constant handles are exempt).
#pragma once

#include "pravix/variable_assignment.hpp"

#include <cstddef>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace pravix {

class ExtRefTable;
class InternalEdgeRef;

// A literal of a graph variable: its index and whether it is negated.
struct Literal {
    unsigned variable;
    bool negated;
    bool operator==(const Literal& o) const { return variable == o.variable && negated == o.negated; }
};

class EdgeRef {
public:
    EdgeRef() = default;
    EdgeRef(const EdgeRef& o);
    ~EdgeRef();
    EdgeRef& operator=(const EdgeRef& o);
    void release();

    bool isValid() const { return _table != nullptr; }

    bool isConstant() const;
    bool isVariable() const;
    bool isInverted() const;
    unsigned variableIndex() const;
    // AND nodes and variables of the cone; 0 for a constant.
    std::size_t nodeCount() const;
    const std::string& variableName() const;

    EdgeRef notIf(bool negate) const;
    EdgeRef operator!() const;
    EdgeRef operator&(const EdgeRef& b) const;
    EdgeRef operator|(const EdgeRef& b) const;
    EdgeRef operator^(const EdgeRef& b) const;
    EdgeRef equivalence(const EdgeRef& b) const;
    EdgeRef ite(const EdgeRef& t, const EdgeRef& e) const;

    bool operator==(const EdgeRef& b) const;
    bool operator!=(const EdgeRef& b) const { return !(*this == b); }
    bool structurallyAntivalent(const EdgeRef& b) const;
    bool isOne() const;
    bool isZero() const;

    // Variable indices of the cone, ascending.
    std::vector<int> support() const;
    std::vector<EdgeRef> supportVariables() const;

    // Structural reading of the cone, without any solving.
    // Every variable literal that occurs in the cone: a variable reached along
    // paths of both polarities is listed with both signs. Order unspecified.
    std::vector<Literal> variablePolarities() const;
    // The literals that the function implies through its top-level
    // conjunction: the function itself when it is a literal; otherwise, when
    // its edge is a plain AND, every literal input of the tree of plain ANDs
    // below it, in the order of a depth-first walk that takes the first input
    // first (a literal may come more than once, and a contradictory
    // conjunction yields both signs of a variable). Empty for a constant or a
    // function that is no conjunction.
    std::vector<Literal> conjunctionLiterals() const;

    // Semantic queries: every true answer is proved.
    bool equivalent(const EdgeRef& other) const;
    bool antivalent(const EdgeRef& other) const;
    bool isOneSemantic() const;
    bool isZeroSemantic() const;
    std::pair<bool, VariableAssignment> satisfyingAssignment(bool minimize) const;

    // Substitution and quantification by cofactors.
    EdgeRef cofactor(const EdgeRef& literal) const;
    EdgeRef cofactor(const std::vector<EdgeRef>& literals) const;
    EdgeRef compose(const std::vector<EdgeRef>& vars, const std::vector<EdgeRef>& replacements) const;
    EdgeRef existentialQ(const EdgeRef& var) const;
    EdgeRef universalQ(const EdgeRef& var) const;
    EdgeRef existentialQ(const std::vector<EdgeRef>& vars) const;
    EdgeRef universalQ(const std::vector<EdgeRef>& vars) const;

    // The library's side of a handle: the table slot and the counted edge
    // behind it. Their types are complete only inside the library.
    EdgeRef(ExtRefTable* table, const InternalEdgeRef& e);
    const InternalEdgeRef& getInternal() const;
    ExtRefTable* table() const { return _table; }
    int slotIndex() const { return _slotIndex; }

private:
    EdgeRef wrap(const InternalEdgeRef& e) const { return EdgeRef(_table, e); }

    ExtRefTable* _table = nullptr;
    int _slotIndex = 0;
};

std::ostream& operator<<(std::ostream& os, const EdgeRef& e);

} // namespace pravix
