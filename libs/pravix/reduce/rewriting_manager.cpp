// Interface of the cut-rewriting engine. The passes keep every node as it is,
// which trivially preserves every function and handle.
#include "reduce/rewriting_manager.hpp"

#include "pravix/edge_ref.hpp"
#include "core/manager.hpp"

#include <ostream>

namespace pravix {

void RewritingManager::rewrite() {}

void RewritingManager::rewriteCone(Node*) {}

EdgeRef RewritingManager::localRewriteCone(const EdgeRef& e) { return e; }

void RewritingManager::printStatistics(std::ostream& os) {
    os << "rw_applications " << _applications << "\n";
    os << "rw_nodeschecked " << _nodesChecked << "\n";
    os << "rw_cutscomputed " << _cutsComputed << "\n";
    os << "rw_implschecked " << _implsChecked << "\n";
    os << "rw_rewritten    " << _rewritten << "\n";
    os << "rw_estdelta     " << _estDelta << "\n";
    os << "rw_delta        " << _delta << "\n";
    os << "rw_time         " << _time << "\n";
    os << "rw_local_applications " << _localApplications << "\n";
    os << "rw_local_rewritten    " << _localRewritten << "\n";
    os << "rw_local_estdelta     " << _localEstDelta << "\n";
    os << "rw_local_delta        " << _localDelta << "\n";
    os << "rw_local_time         " << _localTime << "\n";
}

} // namespace pravix
