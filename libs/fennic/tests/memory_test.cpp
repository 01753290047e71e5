// A failed allocation of the solver's clauses or containers is a
// std::bad_alloc that the caller can handle (the program reports it as
// running out of memory), never an assertion that aborts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "support/address_space.hpp"
#include "clause.hpp"

namespace {

using testsupport::limitAddressSpace;

// The number of the two allocations beyond the cap that threw bad_alloc.
int allocationsBeyondTheCapThatThrow() {
    fennic::vec<fennic::Lit> literals;
    literals.growTo(32 << 20, fennic::mkLit(1));  // 128 MB, before the cap
    limitAddressSpace(32 << 20);
    int thrown = 0;
    try {
        fennic::vec<fennic::Lit> grown;
        grown.growTo(64 << 20);
    } catch (const std::bad_alloc&) {
        ++thrown;
    }
    try {
        fennic::Clause::create(literals, false, fennic::SimpleAIGEdge(), fennic::A_CLAUSE, 0);
    } catch (const std::bad_alloc&) {
        ++thrown;
    }
    return thrown;
}

TEST(Memory, FailedAllocationsThrowBadAlloc) {
    // In a child process: the cap must not reach the test runner.
    EXPECT_EXIT(std::exit(allocationsBeyondTheCapThatThrow()), ::testing::ExitedWithCode(2), "");
}

} // namespace
