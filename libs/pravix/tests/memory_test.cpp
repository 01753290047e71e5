// Nodes and simulation vectors come from slabs mapped outside the heap.
// Running out of address space there must behave like operator new: the
// installed new-handler runs (the program's prints its out-of-memory line and
// exits), and only without a handler does the failure become std::bad_alloc.
#include "core/node.hpp"
#include "sim/sim_vector.hpp"
#include "support/address_space.hpp"

#include <gtest/gtest.h>

#include <new>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::limitAddressSpace;

// Allocates records beyond a 64 MB cap in a child process; returns its exit
// status, or 128 + the signal that ended it.
template <typename Allocate>
int allocateBeyondTheCap(bool withHandler, Allocate allocate) {
    const pid_t child = fork();
    if (child == 0) {
        if (withHandler)
            std::set_new_handler([] { _exit(42); });
        limitAddressSpace(64 << 20);
        try {
            for (int i = 0; i < (1 << 20); ++i) // 1M records: far beyond the cap
                allocate();
        } catch (const std::bad_alloc&) {
            _exit(43);
        }
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(Memory, SlabsFailLikeOperatorNew) {
    const auto vector = [] { return new pravix::SimVector; };
    const auto node = [] { return pravix::Node::operator new(sizeof(pravix::Node)); };
    EXPECT_EQ(allocateBeyondTheCap(true, vector), 42) << "the new-handler ends the run";
    EXPECT_EQ(allocateBeyondTheCap(false, vector), 43) << "without a handler: std::bad_alloc";
    EXPECT_EQ(allocateBeyondTheCap(true, node), 42);
    EXPECT_EQ(allocateBeyondTheCap(false, node), 43);
}

} // namespace
