// BDD sweeping. The BDD bridge is not part of this build, so no BDD manager
// can be created and a sweep leaves the edge alone and reports 0 without
// counting anything.
#include "Manager.hpp"

namespace pravix {

int Manager::bddSweep(InternalEdgeRef& e, bool force) {
    (void)e;
    (void)force;
    initBDDManager();
    if (_bddManager == nullptr)
        return 0;
    return 0;
}

void Manager::buildAIGfromBDD(DdNode* bdd, Node* target) {
    (void)bdd;
    (void)target;
    assert(_bddManager != 0);
}

} // namespace pravix
