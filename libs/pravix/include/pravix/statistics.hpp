// The process-wide counters and CPU times of the graph library, shared by all
// managers. Counting sites increment a field of `instance()` directly.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace pravix {

// A plain aggregate of the library's counters and times; every field starts at zero, and the
// values add up for as long as the process runs.
struct Statistics {
    using Counter = std::uint64_t;

    Counter maxNodes = 0;
    Counter maxDead = 0;
    Counter created = 0;
    Counter deleted = 0;
    Counter referenced = 0;
    Counter dereferenced = 0;
    Counter reclaimed = 0;
    Counter garbageCollections = 0;
    // The time fields are doubles kept beside the counters, so they sit among the counts they
    // belong to.
    double gcTime = 0;
    Counter uniqueTableHits = 0;
    Counter computedTableHitsAnd = 0;
    Counter computedTableHitsCofactor = 0;
    Counter computedTableMissesAnd = 0;
    Counter computedTableMissesCofactor = 0;
    Counter computedTableInsertions = 0;
    Counter computedTableCollisions = 0;
    Counter andCalls = 0;
    Counter constantOperand = 0;
    Counter trivialOperands1 = 0;
    Counter trivialOperands15 = 0;
    Counter trivialOperands2a = 0;
    Counter trivialOperands2b = 0;
    Counter resultByStrashing = 0;
    Counter resultKnown = 0;
    Counter resultBySat = 0;
    Counter resultBySatZero = 0;
    Counter newNode = 0;
    Counter replacementsPositive = 0;
    Counter replacementsInverted = 0;
    double replacementTime = 0;
    Counter cofactor = 0;
    Counter compose = 0;
    Counter quantification = 0;
    Counter satChecks = 0;
    Counter satEquivalence = 0;
    Counter satResets = 0;
    Counter satMaxVars = 0;
    double satTime = 0;
    double satMaxTime = 0;
    double satCreationTime = 0;
    Counter simZero = 0;
    Counter simRandomAdded = 0;
    Counter counterExamples = 0;
    Counter counterExampleMerges = 0;
    Counter simUpdates = 0;
    double simUpdateTime = 0;
    double simZeroUpdateTime = 0;
    double tempSimUpdateTime = 0;
    Counter bddCalls = 0;
    Counter bddSuccess = 0;
    Counter bddSkipped = 0;
    Counter bddLimit = 0;
    Counter bddNotSmaller = 0;
    double bddTime = 0;
    double aigTime = 0;
    Counter redundancyCombined = 0;
    Counter redundancySingle = 0;
    Counter redundancyDetected = 0;
    double redundancyTime = 0;

    // The function-local static is built on the first call, and the language guarantees it is
    // built once even when threads race to it; every later call returns that same object.
    static Statistics& instance() {
        static Statistics s;
        return s;
    }
    // The statistics to print are a parameter, so a copy taken at some moment prints as well as
    // instance(); returning os lets calls chain.
    static std::ostream& print(std::ostream& os, const Statistics& s);
};

} // namespace pravix
