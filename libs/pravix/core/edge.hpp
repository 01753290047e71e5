// Edges of the and-inverter graph.
//
// An edge is one machine word: the address of a node with the complement bit
// in bit 0 (nodes are at least 2-byte aligned). The words 0 and 1 are the
// constants false and true; they carry no node. `Edge` owns nothing, while
// `InternalEdgeRef` holds one reference on its node for as long as it holds
// the word: it is the library's internal currency for results, cache values
// and the slots of the external handle table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <utility>
#include <vector>

namespace pravix {

class Node;
class Manager;

class Edge {
public:
    Edge() = default;
    explicit Edge(std::uint64_t word) : _word(word) {}
    Edge(Node* n, bool complement)
        : _word(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(n)) | (complement ? 1u : 0u)) {}

    static Edge constFalse() { return Edge(std::uint64_t(0)); }
    static Edge constTrue() { return Edge(std::uint64_t(1)); }

    Node* node() const { return reinterpret_cast<Node*>(static_cast<std::uintptr_t>(_word & ~std::uint64_t(1))); }
    bool isInverted() const { return (_word & 1u) != 0; }
    bool isConstant() const { return _word < 2; }
    std::uint64_t word() const { return _word; }

    // Placement of a parent edge in the unique table: 2 * index + complement
    // bit, sign-extended, so that variable edges land near 2^64. Computed in
    // 64-bit arithmetic: doubling a 31-bit index must not overflow.
    std::uint64_t hash() const;

    // Nodes in the cone, variables included; 0 for a constant.
    std::size_t nodeCount() const;

    Edge operator!() const { return Edge(_word ^ 1u); }
    Edge notIf(bool negate) const { return Edge(_word ^ (negate ? 1u : 0u)); }
    bool operator==(const Edge& o) const { return _word == o._word; }
    bool operator!=(const Edge& o) const { return _word != o._word; }
    bool operator<(const Edge& o) const { return _word < o._word; }

protected:
    std::uint64_t _word = 0;
};

std::ostream& operator<<(std::ostream& os, const Edge& e);

// 1 when g is a conjunct of f's top AND tree, -1 when NOT g is, 0 otherwise.
int conjunctPolarity(const Edge& f, const Edge& g);

class InternalEdgeRef : public Edge {
public:
    InternalEdgeRef() = default;
    InternalEdgeRef(Node* n, bool complement);
    explicit InternalEdgeRef(const Edge& e);
    InternalEdgeRef(const InternalEdgeRef& o);
    InternalEdgeRef(InternalEdgeRef&& o) noexcept : Edge(o._word) { o._word = 0; }
    ~InternalEdgeRef();

    InternalEdgeRef& operator=(const InternalEdgeRef& o);
    InternalEdgeRef& operator=(InternalEdgeRef&& o) noexcept;

    void clear();
    // Replaces the node and keeps the complement bit.
    void setNode(Node* n);

    InternalEdgeRef operator!() const;
    InternalEdgeRef notIf(bool negate) const;
    // The AND front end: answers constant operands, else Manager::And.
    InternalEdgeRef operator&(const InternalEdgeRef& b) const;

    // Gives up the word without releasing its reference; the caller takes the
    // reference over (used where a dying node hands its references on).
    Node* detach() {
        Node* n = node();
        _word = 0;
        return n;
    }

    // Substitution (quantify/cofactor_compose.cpp).
    InternalEdgeRef cofactor(const InternalEdgeRef& literal, bool checkSupport) const;
    InternalEdgeRef cofactor(const std::vector<InternalEdgeRef>& literals) const;
    static std::vector<InternalEdgeRef> cofactors(const std::vector<InternalEdgeRef>& functions,
                                                  const InternalEdgeRef& literal);
    InternalEdgeRef compose(const std::vector<InternalEdgeRef>& vars,
                            const std::vector<InternalEdgeRef>& replacements) const;
    InternalEdgeRef swapVariables(const std::vector<InternalEdgeRef>& vars1,
                                  const std::vector<InternalEdgeRef>& vars2) const;
    InternalEdgeRef composeZ(const std::vector<InternalEdgeRef>& vars,
                             const std::vector<InternalEdgeRef>& replacements, const InternalEdgeRef& z) const;

    // Quantification by cofactors (quantify/cofactor_quantify.cpp).
    InternalEdgeRef existentialQ(const InternalEdgeRef& var, bool inner) const;
    InternalEdgeRef universalQ(const InternalEdgeRef& var) const;
    InternalEdgeRef existentialQ(const std::vector<InternalEdgeRef>& vars) const;
    InternalEdgeRef universalQ(const std::vector<InternalEdgeRef>& vars) const;

    // Variable nodes of the cone with the polarities in which they occur
    // (core/cone.cpp).
    std::vector<std::pair<Node*, bool>> getVariablePolarities() const;
};

// Balanced AND / OR of all edges of v; v is consumed.
InternalEdgeRef andVector(std::vector<InternalEdgeRef>& v);
InternalEdgeRef orVector(std::vector<InternalEdgeRef>& v);

} // namespace pravix
