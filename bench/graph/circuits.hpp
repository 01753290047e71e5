// Circuit builders and a CPU clock shared by the graph benchmarks.
#pragma once

#include "core/manager.hpp"
#include "sim/sim_vector.hpp"

#include <malloc.h>

#include <ctime>
#include <vector>

namespace graphbench {

using E = pravix::InternalEdgeRef;

// CPU time of the process: the benchmark machine is shared, and wall-clock
// figures would measure the other jobs as well.
inline double cpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

// Bytes in use: the heap, blocks mapped on their own (large tables; uordblks
// omits them) and the slabs of the nodes and the simulation vectors.
inline std::size_t heapBytes() {
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd + pravix::Node::slabBytes() + pravix::SimVector::slabBytes();
}

inline E orE(const E& a, const E& b) { return !((!a) & (!b)); }
inline E xorE(const E& a, const E& b) { return orE(a & (!b), (!a) & b); }

inline void fullAdder(const E& a, const E& b, const E& c, E& sum, E& carry) {
    const E t = xorE(a, b);
    sum = xorE(t, c);
    carry = orE(a & b, c & t);
}

// Row-by-row array multiplier with ripple-carry rows.
inline std::vector<E> arrayMultiplier(const std::vector<E>& a, const std::vector<E>& b) {
    const std::size_t w = a.size();
    std::vector<E> acc(2 * w, E());
    for (std::size_t i = 0; i < w; ++i) {
        E carry;
        for (std::size_t j = 0; j < w; ++j) {
            E s, c;
            fullAdder(acc[i + j], a[j] & b[i], carry, s, c);
            acc[i + j] = s;
            carry = c;
        }
        acc[i + w] = carry;
    }
    return acc;
}

} // namespace graphbench
