// BDD sweeping. The rebuild of a swept node belongs to the graph reduction,
// which this build does not carry yet: a sweep sets up the BDD manager like
// every BDD user, then leaves the edge alone and reports 0 without counting.
#include "core/manager.hpp"

namespace pravix {

int Manager::bddSweep(InternalEdgeRef& e, bool force) {
    (void)e;
    (void)force;
    initBDDManager();
    if (_bddManager == nullptr)
        return 0;
    return 0;
}

void Manager::buildAIGfromBDD(bdd::Bdd f, Node* target) {
    (void)f;
    (void)target;
    assert(_bddManager != nullptr);
}

} // namespace pravix
