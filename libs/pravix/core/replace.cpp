// In-place replacement of a node by an equivalent, better structure, the
// node-list repair it needs, and the manager's entry points into the
// reduction engines.
#include "core/manager.hpp"

#include "cputime.hpp"

#include <iostream>

namespace pravix {

std::int64_t Manager::compareQuality(Node* a, Node* b) const {
    if (a->isVar() && !b->isVar())
        return -1;
    if (!a->isVar() && b->isVar())
        return 1;
    if (_settings.node_replacement == Settings::NODE_REPLACEMENT_NONE)
        return 0;
    if (_settings.node_replacement != Settings::NODE_REPLACEMENT_CONE_SIZE) {
        assert(false && "NEVER_GET_HERE");
        return 0;
    }
    if (_cofactorVariable != -1) {
        const bool inA = a->varInSupport(_cofactorVariable);
        const bool inB = b->varInSupport(_cofactorVariable);
        if (inA && !inB)
            return 1;
        if (inB && !inA)
            return -1;
    }
    return static_cast<std::int64_t>(a->nodeCount()) - static_cast<std::int64_t>(b->nodeCount());
}

namespace {
void printStructure(const Node* n) {
    std::cout << (n->parent1().isInverted() ? "!" : "") << n->parent1().node()->index() << " "
              << (n->isNAND() ? "NAND" : "AND") << " " << (n->parent2().isInverted() ? "!" : "")
              << n->parent2().node()->index();
}
} // namespace

void Manager::replace(Node* oldNode, Node* newNode, bool inverted) {
    // Vector creation may be off (a BDD sweep between the steps of a
    // quantification list): the node keeps its function, so a vector it has
    // stays right, and the new inputs it takes, made or revived while
    // creation was off, get theirs when creation is switched back on.
    assert(!(oldNode == 0) && !(oldNode->isVar()));
    assert(!(newNode == 0) && !(newNode->isVar()));
    assert(oldNode->manager() == newNode->manager());
    assert(newNode->refCount() == 0);
    const double start = ostrel::cpuTime();
    Statistics& s = Statistics::instance();
    if (_verbosity > 2) {
        std::cout << "replace node " << oldNode->_index << (inverted ? " by complement of node " : " by node ")
                  << newNode->_index << std::endl;
        printStructure(oldNode);
        std::cout << " <- ";
        printStructure(newNode);
        std::cout << std::endl;
    }
    if (oldNode->_satVar != -1) {
        oldNode->_satVar = -1;
        if (newNode->_satVar != -1) {
            newNode->_satVar = -1;
            _satNodes.erase(newNode);
            _satNodes.erase(oldNode);
        } else {
            _satNodes.erase(oldNode);
            assert(!inverted);
        }
    } else if (newNode->_satVar != -1) {
        newNode->_satVar = -1;
        _satNodes.erase(newNode);
    }
    _uniqueTable.remove(oldNode);
    if (inverted == newNode->isNAND()) {
        oldNode->clearFlags(Node::Nand);
        ++s.replacementsPositive;
    } else {
        oldNode->setFlags(Node::Nand);
        ++s.replacementsInverted;
    }
    const Edge oldP1 = oldNode->_parent1, oldP2 = oldNode->_parent2;
    ref(newNode->_parent1.node());
    ref(newNode->_parent2.node());
    // A node revived by the AND operation has count 0 while its parents hold
    // the references of its edges; releasing them is still right.
    deref(oldP1.node());
    deref(oldP2.node());
    oldNode->_parent1 = newNode->_parent1;
    oldNode->_parent2 = newNode->_parent2;
    fixNodesList();
    _uniqueTable.insert(oldNode);
    s.replacementTime += ostrel::cpuTime() - start;
}

void Manager::fixNodesList() {
    std::vector<Node*> order;
    order.reserve(_nodeCount + _dead);
    lockFlags<Node::Mark1>();
    assert(_pending.empty());
    for (Node* n = _nodes; n != nullptr; n = n->_nextNode) {
        order.push_back(n);
        n->setFlags(Node::Mark1);
    }
    _nodes = _lastNode = nullptr;
    for (Node* r : order) {
        if (!r->flag<Node::Mark1>())
            continue;
        _pending.push_back(r);
        while (!_pending.empty()) {
            Node* t = _pending.back();
            if (!t->flag<Node::Mark1>()) {
                _pending.pop_back();
            } else if (t->isVar()) {
                t->clearFlags(Node::Mark1);
                addToNodesList(t);
                _pending.pop_back();
            } else if (t->_parent1.node()->flag<Node::Mark1>()) {
                _pending.push_back(t->_parent1.node());
            } else if (t->_parent2.node()->flag<Node::Mark1>()) {
                _pending.push_back(t->_parent2.node());
            } else {
                t->clearFlags(Node::Mark1);
                addToNodesList(t);
                _pending.pop_back();
            }
        }
    }
    unlockFlags<Node::Mark1>();
}

void Manager::rewrite() {
    const bool a = _automaticFRAIGing;
    const bool s = _simCreation;
    toggleAutomaticFRAIGing(false);
    toggleSimCreation(false);
    _rewritingManager.rewrite();
    toggleSimCreation(s);
    toggleAutomaticFRAIGing(a);
}

void Manager::rewriteCone(Node* n) {
    const bool a = _automaticFRAIGing;
    const bool s = _simCreation;
    toggleAutomaticFRAIGing(false);
    toggleSimCreation(false);
    _rewritingManager.rewriteCone(n);
    toggleSimCreation(s);
    toggleAutomaticFRAIGing(a);
}

void Manager::makeFRAIG(double timeout) { _fraigManager.makeFRAIG(timeout); }

void Manager::toggleAutomaticFRAIGing(bool on) {
    _automaticFRAIGing = on;
    if (on)
        makeFRAIG(-1.0);
}

} // namespace pravix
