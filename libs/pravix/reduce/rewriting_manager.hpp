// Cut-rewriting engine of a manager. This build carries only its interface:
// the passes keep the graph exactly as it is, which preserves every function
// and handle, and the statistics stay at zero.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace pravix {

class Manager;
class Node;
class EdgeRef;

class RewritingManager {
public:
    explicit RewritingManager(Manager* manager) : _manager(manager) {}
    RewritingManager(const RewritingManager&) = delete;
    RewritingManager& operator=(const RewritingManager&) = delete;

    void rewrite();
    void rewriteCone(Node* n);
    EdgeRef localRewriteCone(const EdgeRef& e);
    void printStatistics(std::ostream& os);

private:
    Manager* _manager;
    std::uint64_t _applications = 0;
    std::uint64_t _nodesChecked = 0;
    std::uint64_t _cutsComputed = 0;
    std::uint64_t _implsChecked = 0;
    std::uint64_t _rewritten = 0;
    std::int64_t _estDelta = 0;
    std::int64_t _delta = 0;
    double _time = 0;
    std::uint64_t _localApplications = 0;
    std::uint64_t _localRewritten = 0;
    std::int64_t _localEstDelta = 0;
    std::int64_t _localDelta = 0;
    double _localTime = 0;
};

} // namespace pravix
