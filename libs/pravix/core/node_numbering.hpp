// A number per node for the length of one walk, kept in the node's scratch
// word under the traversal mark 1 (the writers' literal maps). The marks are
// claimed at construction and every marked node is cleared at destruction, so
// two numberings never overlap and a cone query may not run while one lives.
#pragma once

#include "core/manager.hpp"

namespace pravix {

class NodeNumbering {
public:
    explicit NodeNumbering(Manager& m) : _m(m) {
        m.lockFlags<Node::Mark1>();
        assert(m._traversalStack.empty() && m._traversalVisited.empty());
    }
    ~NodeNumbering() {
        for (Node* n : _m._traversalVisited)
            n->clearFlags(Node::Mark1);
        _m._traversalVisited.clear();
        _m._traversalStack.clear();
        _m.unlockFlags<Node::Mark1>();
    }
    NodeNumbering(const NodeNumbering&) = delete;
    NodeNumbering& operator=(const NodeNumbering&) = delete;

    bool has(const Node* n) const { return n->flag<Node::Mark1>(); }
    std::uint64_t get(const Node* n) const {
        assert(has(n));
        return n->_scratch[0];
    }
    void set(Node* n, std::uint64_t number) {
        assert(!has(n));
        n->setFlags(Node::Mark1);
        n->_scratch[0] = number;
        _m._traversalVisited.push_back(n);
    }
    // The manager's reusable stack, for the walk that fills the numbering.
    std::vector<Node*>& stack() { return _m._traversalStack; }

private:
    Manager& _m;
};

} // namespace pravix
