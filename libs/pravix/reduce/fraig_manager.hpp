// Functional-reduction (FRAIG) engine of a manager. This build carries only
// its interface: a pass merges nothing, clears the manager's time-out flag and
// marks no node reduced, so no node is claimed to be free of equivalents.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace pravix {

class Manager;

class FRAIGManager {
public:
    explicit FRAIGManager(Manager* manager) : _manager(manager) {}
    FRAIGManager(const FRAIGManager&) = delete;
    FRAIGManager& operator=(const FRAIGManager&) = delete;

    void makeFRAIG(double timeout);
    void printStatistics(std::ostream& os);

private:
    Manager* _manager;
    std::uint64_t _applications = 0;
    std::uint64_t _satEquivProved = 0;
    std::uint64_t _satEquivRefuted = 0;
    std::uint64_t _satConstProved = 0;
    std::uint64_t _satConstRefuted = 0;
    double _time = 0;
    double _initTime = 0;
    double _cnfTime = 0;
    double _satTime = 0;
    double _propTime = 0;
    double _splitTime = 0;
    double _rebuildTime = 0;
};

} // namespace pravix
