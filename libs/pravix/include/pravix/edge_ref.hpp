// `EdgeRef`: the counted handle through which code outside the graph library
// holds graph functions. It names a slot of its manager's external reference
// table; comparisons always compare the edges behind the slots.
#pragma once

#include "Edge.hpp"
#include "VariableAssignment.hpp"

#include <cstddef>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace pravix {

class ExtRefTable;
class Manager;

class EdgeRef {
public:
    EdgeRef() = default;
    EdgeRef(const EdgeRef& o);
    EdgeRef(ExtRefTable* table, const InternalEdgeRef& e);
    ~EdgeRef();
    EdgeRef& operator=(const EdgeRef& o);
    void release();

    bool isValid() const { return _table != nullptr; }
    const InternalEdgeRef& getInternal() const;
    ExtRefTable* table() const { return _table; }
    int slotIndex() const { return _slotIndex; }

    bool isConstant() const;
    bool isVariable() const;
    bool isInverted() const;
    unsigned variableIndex() const;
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

    std::vector<int> support() const;
    std::vector<EdgeRef> supportVariables() const;

    // Semantic queries (Manager_semantic.cpp).
    bool equivalent(const EdgeRef& other) const;
    bool antivalent(const EdgeRef& other) const;
    bool isOneSemantic() const;
    bool isZeroSemantic() const;
    std::pair<bool, VariableAssignment> satisfyingAssignment(bool minimize) const;

    // Substitution and quantification (Manager_recursive.cpp, Manager_quantify.cpp).
    EdgeRef cofactor(const EdgeRef& literal) const;
    EdgeRef cofactor(const std::vector<EdgeRef>& literals) const;
    EdgeRef compose(const std::vector<EdgeRef>& vars, const std::vector<EdgeRef>& replacements) const;
    EdgeRef existentialQ(const EdgeRef& var) const;
    EdgeRef universalQ(const EdgeRef& var) const;
    EdgeRef existentialQ(const std::vector<EdgeRef>& vars) const;
    EdgeRef universalQ(const std::vector<EdgeRef>& vars) const;

private:
    EdgeRef wrap(const InternalEdgeRef& e) const { return EdgeRef(_table, e); }
    Manager* manager() const;

    ExtRefTable* _table = nullptr;
    int _slotIndex = 0;
};

std::vector<EdgeRef> toEdgeRefVector(ExtRefTable* table, const std::vector<InternalEdgeRef>& v);
std::vector<InternalEdgeRef> toInternalVector(const std::vector<EdgeRef>& v);
std::ostream& operator<<(std::ostream& os, const EdgeRef& e);

} // namespace pravix
