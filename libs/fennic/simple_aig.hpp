// The grow-only, structurally hashed AND graph that holds every partial
// interpolant of one solver. Nodes are never removed, so an edge handed out
// stays valid for the life of the graph.
#pragma once

#include <cassert>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace fennic {

// 2 * node + negation bit. 0 is FALSE, 1 is TRUE (both on node 0), every
// negative value marks an interpolant that has not been computed.
class SimpleAIGEdge {
public:
    SimpleAIGEdge() : value_(-1) {}
    SimpleAIGEdge(int32_t value) : value_(value) { assert(isValid()); }

    static SimpleAIGEdge invalid() { return SimpleAIGEdge(); }

    bool isValid() const { return value_ >= 0; }
    int32_t getNodeIndex() const { assert(isValid()); return value_ >> 1; }
    bool isNegated() const { assert(isValid()); return (value_ & 1) != 0; }
    SimpleAIGEdge operator!() const { assert(isValid()); return SimpleAIGEdge(value_ ^ 1); }
    int32_t value() const { return value_; }

    friend bool operator==(SimpleAIGEdge a, SimpleAIGEdge b) { return a.value_ == b.value_; }
    friend bool operator!=(SimpleAIGEdge a, SimpleAIGEdge b) { return a.value_ != b.value_; }
    friend bool operator<(SimpleAIGEdge a, SimpleAIGEdge b) { return a.value_ < b.value_; }

private:
    int32_t value_;
};

class SimpleAIG {
public:
    SimpleAIG();

    SimpleAIGEdge CreateVar(int32_t variable);
    SimpleAIGEdge And(SimpleAIGEdge e1, SimpleAIGEdge e2);
    SimpleAIGEdge MultiAnd(const std::vector<SimpleAIGEdge>& edges);
    SimpleAIGEdge MultiOr(const std::vector<SimpleAIGEdge>& edges);
    static bool isConstant(SimpleAIGEdge e) { return e.value() == 0 || e.value() == 1; }

    uint32_t getConeSize(SimpleAIGEdge root) const;
    void print(SimpleAIGEdge root, std::ostream& out) const;
    SimpleAIGEdge parse(std::istream& in);

    // Node i is entry i. (-1, -1): the constant node 0; (variable, 0): an
    // input; (lo, hi) with 2 <= lo < hi: an AND of two edges to older nodes.
    std::vector<std::pair<int32_t, int32_t>> nodes_;
    int32_t num_inputs_;
    int32_t num_ands_;

    struct PairHash {
        std::size_t operator()(const std::pair<int32_t, int32_t>& k) const {
            return static_cast<uint32_t>(static_cast<uint32_t>(k.first) * 65536u + static_cast<uint32_t>(k.second));
        }
    };
    std::unordered_map<std::pair<int32_t, int32_t>, int32_t, PairHash> and_table_;

private:
    void reset();
    // Cone nodes in the order of a depth-first walk that pushes the first
    // operand before the second; shared by the size count and the printer.
    std::vector<int32_t> coneWalk(SimpleAIGEdge root) const;
};

int32_t string2int(const std::string& text);
int32_t negatedstring2int(const std::string& input);
std::vector<std::string> split(const std::string& text);

} // namespace fennic
