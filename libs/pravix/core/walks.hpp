// The post-order walk that the cone queries, the writers and the clause
// encoding share, on an explicit stack so that deep graphs need no recursion.
#pragma once

#include "core/node.hpp"

#include <vector>

namespace pravix {

// Walks from the nodes already on the stack (the top one first): every node
// is finished after both its parents, the first parent's cone first.
// `finished(t)` says whether t counts as done (t is null for a constant
// parent edge); `finish(t)` marks it, records it and does the per-node work.
// A node reached along several paths may be pushed more than once; the later
// copies are popped as finished.
template <class Finished, class Finish>
void postOrder(std::vector<Node*>& stack, Finished finished, Finish finish) {
    while (!stack.empty()) {
        Node* t = stack.back();
        if (finished(t)) {
            stack.pop_back();
            continue;
        }
        if (!t->isVar()) {
            Node* a = t->parent1().node();
            if (!finished(a)) {
                stack.push_back(a);
                continue;
            }
            Node* b = t->parent2().node();
            if (!finished(b)) {
                stack.push_back(b);
                continue;
            }
        }
        stack.pop_back();
        finish(t);
    }
}

template <class Finished, class Finish>
void postOrder(Node* root, std::vector<Node*>& stack, Finished finished, Finish finish) {
    stack.push_back(root);
    postOrder(stack, finished, finish);
}

} // namespace pravix
