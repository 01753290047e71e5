// Interface of the FRAIG engine. A pass merges nothing: it clears the
// manager's time-out flag and marks no node reduced, because no node has been
// compared with anything.
#include "reduce/fraig_manager.hpp"

#include "core/manager.hpp"

#include <ostream>

namespace pravix {

void FRAIGManager::makeFRAIG(double) {
    assert(_manager->simCreation() == true);
    _manager->_fraigTimedOut = false;
}

void FRAIGManager::printStatistics(std::ostream& os) {
    os << "fr_applications " << _applications << "\n";
    os << "fr_satequiv     " << _satEquivProved << " " << _satEquivRefuted << "\n";
    os << "fr_satconst     " << _satConstProved << " " << _satConstRefuted << "\n";
    os << "fr_time         " << _time << "\n";
    os << "fr_init_time    " << _initTime << "\n";
    os << "fr_cnf_time     " << _cnfTime << "\n";
    os << "fr_sat_time     " << _satTime << "\n";
    os << "fr_prop_time    " << _propTime << "\n";
    os << "fr_split_time   " << _splitTime << "\n";
    os << "fr_rebuild_time " << _rebuildTime << "\n";
}

} // namespace pravix
