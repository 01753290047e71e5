// Exact reference counting: a node's count is its external references plus its
// parents; a node reaching zero dies and releases its children, and a dead node
// found again comes back with them. Both walks use an explicit stack.
#include "internal.hpp"

#include <cassert>

namespace bdd {

// A node coming back from the dead takes its references on its children again,
// which may resurrect them in turn.
void Manager::reclaim(std::uint32_t node) {
    std::size_t base = work_.size();
    nodes_[node].ref = 1;
    --dead_;
    work_.push_back(node);
    while (work_.size() > base) {
        const std::uint32_t n = work_.back();
        work_.pop_back();
        for (std::uint32_t child : {nodes_[n].then_ >> 1, nodes_[n].else_ >> 1}) {
            if (child == 0) {
                continue;
            }
            if (nodes_[child].ref == kDead) {
                nodes_[child].ref = 1;
                --dead_;
                work_.push_back(child);
            } else {
                ++nodes_[child].ref;
            }
        }
    }
}

void Manager::derefNode(std::uint32_t node) {
    if (node == 0) {
        return;
    }
    assert(nodes_[node].ref != 0 && nodes_[node].ref != kDead);
    if (--nodes_[node].ref != 0) {
        return;
    }
    std::size_t base = work_.size();
    nodes_[node].ref = kDead;
    ++dead_;
    work_.push_back(node);
    while (work_.size() > base) {
        const std::uint32_t n = work_.back();
        work_.pop_back();
        for (std::uint32_t child : {nodes_[n].then_ >> 1, nodes_[n].else_ >> 1}) {
            if (child == 0) {
                continue;
            }
            assert(nodes_[child].ref != 0 && nodes_[child].ref != kDead);
            if (--nodes_[child].ref == 0) {
                nodes_[child].ref = kDead;
                ++dead_;
                work_.push_back(child);
            }
        }
    }
}

}  // namespace bdd
