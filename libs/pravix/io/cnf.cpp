// Graph to clauses by the Tseitin encoding: one fresh variable per AND node
// of the cone that has no literal yet, three clauses per such node.
//
// A node's literal stands for the node's own function, which for a node with
// the NAND flag is the complement of the AND of its parent edges; the
// clauses therefore define the AND through the literal complemented by the
// flag. Nodes that already have a literal (from the caller's map) stop the
// walk: their cones are neither visited nor encoded again.
#include "core/manager.hpp"
#include "core/node_numbering.hpp"
#include "core/walks.hpp"

namespace pravix {

namespace {

template <typename T> T edgeLiteral(const NodeNumbering& literals, const Edge& e) {
    assert(!e.isConstant());
    return static_cast<T>(literals.get(e.node()) ^ (e.isInverted() ? 1u : 0u));
}

// Post-order walk from root over nodes without a literal, first parent's
// cone first. `leaf(n)` gives a variable node without a literal its literal;
// `fresh(n)` makes the variable of an AND node that is about to be encoded.
template <typename T, typename Leaf, typename Fresh>
void encodeCone(NodeNumbering& literals, Node* root, std::vector<std::vector<T>>& clauses, Leaf leaf, Fresh fresh) {
    postOrder(
        root, literals.stack(),
        [&literals](const Node* n) {
            assert(n != nullptr); // AND nodes have no constant parents
            return literals.has(n);
        },
        [&](Node* m) {
            if (m->isVar()) {
                leaf(m);
                return;
            }
            const T v = fresh(m);
            const T a = edgeLiteral<T>(literals, m->parent1());
            const T b = edgeLiteral<T>(literals, m->parent2());
            const T o = static_cast<T>(2 * v + (m->isNAND() ? 1 : 0));
            literals.set(m, static_cast<std::uint64_t>(2 * v));
            clauses.push_back({static_cast<T>(o ^ 1), a});
            clauses.push_back({static_cast<T>(o ^ 1), b});
            clauses.push_back({o, static_cast<T>(a ^ 1), static_cast<T>(b ^ 1)});
        });
}

// Constant roots: the empty clause for false, nothing for true. Answers
// whether root was constant.
template <typename T> bool constantRoot(const Edge& root, std::vector<std::vector<T>>& clauses, T& rootLiteral) {
    if (!root.isConstant())
        return false;
    if (root.word() == 0)
        clauses.emplace_back();
    rootLiteral = static_cast<T>(root.word());
    return true;
}

} // namespace

template <typename T>
std::vector<std::vector<T>> Manager::createCNF(const EdgeRef& root, std::map<T, EdgeRef>& cnfMap, T& rootLiteral,
                                               T& nextFreeIndex, bool addGatesToMap) const {
    std::vector<std::vector<T>> clauses;
    // A copy: recording gates adds handle slots, which may move the slot
    // that root's edge lives in. The caller's handle keeps the node alive.
    const Edge r = root.getInternal();
    if (constantRoot(r, clauses, rootLiteral))
        return clauses;

    NodeNumbering literals(*const_cast<Manager*>(this));
    for (const auto& entry : cnfMap) {
        assert(entry.first < nextFreeIndex);
        const InternalEdgeRef& e = entry.second.getInternal();
        assert(!e.isConstant());
        assert(!literals.has(e.node())); // no node in two entries
        literals.set(e.node(), 2 * static_cast<std::uint64_t>(entry.first) + (e.isInverted() ? 1 : 0));
    }
    // An unmapped variable cannot be encoded: every input needs its variable.
    auto unmapped = [](Node* n) {
        assert(!(n->isVar()));
        (void)n;
    };
    auto fresh = [&](Node* m) {
        const T v = nextFreeIndex++;
        if (addGatesToMap)
            cnfMap[v] = EdgeRef(_extRefTable, InternalEdgeRef(m, false));
        return v;
    };
    encodeCone<T>(literals, r.node(), clauses, unmapped, fresh);
    rootLiteral = edgeLiteral<T>(literals, r);
    return clauses;
}

template std::vector<std::vector<unsigned>> Manager::createCNF<unsigned>(const EdgeRef&, std::map<unsigned, EdgeRef>&,
                                                                         unsigned&, unsigned&, bool) const;

std::vector<std::vector<int>> Manager::createCNF(const EdgeRef& root, int& rootLiteral) const {
    std::vector<std::vector<int>> clauses;
    const Edge r = root.getInternal();
    if (constantRoot(r, clauses, rootLiteral))
        return clauses;

    NodeNumbering literals(*const_cast<Manager*>(this));
    int next = 1;
    auto leaf = [&](Node* n) { literals.set(n, 2 * static_cast<std::uint64_t>(next++)); };
    auto fresh = [&](Node*) { return next++; };
    encodeCone<int>(literals, r.node(), clauses, leaf, fresh);
    rootLiteral = edgeLiteral<int>(literals, r);
    return clauses;
}

} // namespace pravix
