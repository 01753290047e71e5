// Manager life cycle, variables, references held by callers, and limits.
#include "internal.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <cassert>

namespace bdd {

namespace {

std::uint64_t userCpuMs() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_utime.tv_sec) * 1000u +
           static_cast<std::uint64_t>(usage.ru_utime.tv_usec) / 1000u;
}

// Buckets a level's unique table starts with. Managers may hold a variable for
// every variable of a large formula, most of them unused, and garbage collection
// scans every bucket, so levels start small and grow on demand.

}  // namespace

Manager::Manager(unsigned numVars)
    : maxLive_(static_cast<std::size_t>(-1)),
      startMs_(userCpuMs()),
      pollCountdown_(kPollInterval) {
    nodes_.resize(1024);
    // Node 0 is the constant one; it is never counted, collected or released.
    nodes_[0] = Node{kConstantIndex, 0, 0, kNil, 1};
    for (std::uint32_t i = static_cast<std::uint32_t>(nodes_.size()) - 1; i >= 1; --i) {
        nodes_[i].next = freeList_;
        nodes_[i].ref = kDead;
        freeList_ = i;
    }
    marks_.assign(nodes_.size(), 0);
    cacheInit();
    for (unsigned i = 0; i < numVars; ++i) {
        newVar();
    }
}

Manager::~Manager() = default;

Bdd Manager::newVar() {
    const auto var = static_cast<std::uint32_t>(perm_.size());
    const auto lvl = static_cast<std::uint32_t>(subtables_.size());
    perm_.push_back(lvl);
    invPerm_.push_back(var);
    subtables_.emplace_back();
    initSubtable(subtables_.back(), kLevelStartSlots);
    // The new node's reference is the manager's own, kept for its whole life.
    // A projection is never refused: limits are for operations.
    creatingVar_ = true;
    const std::uint32_t proj = makeNode(var, lvl, 0, 1);
    creatingVar_ = false;
    assert(proj != kNil);
    projections_.push_back(proj);
    return Bdd::fromBits(proj);
}

Bdd Manager::ithVar(unsigned index) {
    while (index >= numVars()) {
        newVar();
    }
    return Bdd::fromBits(projections_[index]);
}

void Manager::ref(Bdd f) {
    assert(!f.isNull());
    refNode(f.bits() >> 1);
}

void Manager::deref(Bdd f) {
    assert(!f.isNull());
    derefNode(f.bits() >> 1);
}

bool Manager::pollTime() {
    if (timeLimited_ && userCpuMs() - startMs_ > timeLimitMs_) {
        abort_ = Abort::TimeLimit;
        return true;
    }
    return false;
}

void Manager::resetStartTime() { startMs_ = userCpuMs(); }

void Manager::setTimeLimit(std::uint64_t milliseconds) {
    timeLimited_ = true;
    timeLimitMs_ = milliseconds;
}

void Manager::disableAutoReorder() {
    autoReorder_ = false;
    if (abort_ == Abort::Reorder) {
        abort_ = Abort::None;
    }
}

}  // namespace bdd
