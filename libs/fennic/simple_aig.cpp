/*
 * Builds one structurally hashed AND-inverter graph. Node 0 is the constant, CreateVar appends
 * inputs, and And folds trivial cases before looking up or creating a node for the ordered operand
 * pair. MultiAnd and MultiOr fold a list through And, the latter by De Morgan. coneWalk collects
 * the distinct nodes reachable from a root for the size count and the printer.
 */
#include "simple_aig.hpp"

#include <unordered_set>

namespace fennic {

// The map starts with 11 buckets; node 0 is the constant.
SimpleAIG::SimpleAIG() : num_inputs_(0), num_ands_(0), and_table_(11) {
    nodes_.emplace_back(-1, -1);
}

void SimpleAIG::reset() {
    nodes_.clear();
    // Clearing drops every node, so all earlier edges lose their meaning.
    and_table_.clear();
    nodes_.emplace_back(-1, -1);
    num_inputs_ = 0;
    num_ands_ = 0;
}

SimpleAIGEdge SimpleAIG::CreateVar(int32_t variable) {
    ++num_inputs_;
    SimpleAIGEdge checked(variable); // a negative label is refused like an invalid edge
    (void)checked;
    const int32_t index = static_cast<int32_t>(nodes_.size());
    nodes_.emplace_back(variable, 0);
    // The positive edge to the new node; the first input is node 1, edge 2.
    return SimpleAIGEdge(2 * index);
}

SimpleAIGEdge SimpleAIG::And(SimpleAIGEdge e1, SimpleAIGEdge e2) {
    assert(e1.isValid() && e2.isValid());
    // FALSE absorbs, TRUE is neutral, x AND x is x. Values differing only in the negation bit are
    // x AND NOT x, e.g. 6 and 7 give FALSE.
    if (e2.value() == 0 || e1.value() == 0) return SimpleAIGEdge(0);
    if (e1.value() == 1) return e2;
    if (e2.value() == 1) return e1;
    if (e1 == e2) return e2;
    if (e1.value() == (e2.value() ^ 1)) return SimpleAIGEdge(0);

    // Ordering the pair makes And(a, b) and And(b, a) share one node.
    const std::pair<int32_t, int32_t> key = e1.value() < e2.value()
        ? std::make_pair(e1.value(), e2.value())
        : std::make_pair(e2.value(), e1.value());
    auto found = and_table_.find(key);
    if (found != and_table_.end()) return SimpleAIGEdge(2 * found->second);

    const int32_t index = static_cast<int32_t>(nodes_.size());
    and_table_.emplace(key, index);
    nodes_.push_back(key);
    ++num_ands_;
    return SimpleAIGEdge(2 * index);
}

SimpleAIGEdge SimpleAIG::MultiAnd(const std::vector<SimpleAIGEdge>& edges) {
    if (edges.empty()) return SimpleAIGEdge(1);
    for (std::size_t i = 0; i < edges.size(); ++i) assert(edges[i].isValid());
    if (edges.size() == 1) return edges[0];
    SimpleAIGEdge acc(1);
    // acc starts at TRUE, so the first And returns the first edge unchanged.
    for (SimpleAIGEdge e : edges) acc = And(acc, e);
    return acc;
}

SimpleAIGEdge SimpleAIG::MultiOr(const std::vector<SimpleAIGEdge>& edges) {
    if (edges.empty()) return SimpleAIGEdge(0);
    for (std::size_t i = 0; i < edges.size(); ++i) assert(edges[i].isValid());
    if (edges.size() == 1) return edges[0];
    SimpleAIGEdge acc(0);
    // a OR b is NOT(NOT a AND NOT b); acc starts at FALSE so its complement is TRUE.
    for (SimpleAIGEdge e : edges) acc = !And(!acc, !e);
    return acc;
}

std::vector<int32_t> SimpleAIG::coneWalk(SimpleAIGEdge root) const {
    std::vector<int32_t> order;
    // A constant root has an empty cone; node 0 is never counted.
    if (isConstant(root)) return order;
    std::vector<int32_t> stack{root.getNodeIndex()};
    std::unordered_set<int32_t> visited;
    while (!stack.empty()) {
        const int32_t n = stack.back();
        stack.pop_back();
        // Shared nodes are listed once.
        if (!visited.insert(n).second) continue;
        order.push_back(n);
        const auto& node = nodes_[n];
        // A zero second entry marks an input. AND operands are at least 2, so an AND never
        // matches.
        if (node.second != 0) {
            // Shifting drops the negation bit to get the operand's node index.
            stack.push_back(node.first >> 1);
            stack.push_back(node.second >> 1);
        }
    }
    return order;
}

// Counts distinct input and AND nodes under root, excluding the constant.
uint32_t SimpleAIG::getConeSize(SimpleAIGEdge root) const {
    assert(root.isValid());
    return static_cast<uint32_t>(coneWalk(root).size());
}

} // namespace fennic
