// Builds the miter of two differently structured W-bit multipliers (a
// row-by-row ripple-carry array and a column-compressing carry-save tree over
// swapped operands) and reports structurally hashed ANDs per second and bytes
// per live node, with and without simulation vectors.
//   graph_bench [width [on|off]]   (default: 32, both modes)
#include "circuits.hpp"

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

using pravix::EdgeRef;
using pravix::InternalEdgeRef;
using pravix::Manager;

namespace {

using namespace graphbench;

// Column compression: partial products are reduced per column with full and
// half adders (carry-save), then the two remaining rows are added.
std::vector<E> treeMultiplier(const std::vector<E>& a, const std::vector<E>& b) {
    const std::size_t w = a.size();
    // Carries from column k go to column k+1, and k runs up to 2w-1, so a carry can land in column
    // 2w; the extra column holds it, and the final addition never reads it.
    std::vector<std::deque<E>> col(2 * w + 1);
    for (std::size_t i = 0; i < w; ++i)
        for (std::size_t j = 0; j < w; ++j)
            col[i + j].push_back(b[i] & a[j]);
    // Columns are handled in rising order, and only column k-1 adds to column k, so each column is
    // complete before it is reduced. A full adder takes three entries and puts one back, so each
    // step shrinks the column by one. For w=3, column 2 starts with three products, ends with one
    // sum, and sends one carry to column 3.
    for (std::size_t k = 0; k < 2 * w; ++k) {
        while (col[k].size() > 2) {
            E x = col[k].front();
            col[k].pop_front();
            E y = col[k].front();
            col[k].pop_front();
            E z = col[k].front();
            col[k].pop_front();
            E s, c;
            fullAdder(x, y, z, s, c);
            col[k].push_back(s);
            col[k + 1].push_back(c);
        }
    }
    // Each column now has at most two entries. The empty edge E() fills a missing entry, the same
    // zero that arrayMultiplier starts its accumulator and carries with.
    std::vector<E> out(2 * w);
    E carry;
    for (std::size_t k = 0; k < 2 * w; ++k) {
        const E x = col[k].size() > 0 ? col[k][0] : E();
        const E y = col[k].size() > 1 ? col[k][1] : E();
        E s, c;
        fullAdder(x, y, carry, s, c);
        out[k] = s;
        carry = c;
    }
    return out;
}

// The figures of one run. The counters are differences of the process-wide statistics taken across
// the first construction. liveNodes is counted after an explicit collection. The rebuild figures
// cover the second construction only.
struct Result {
    double seconds;
    std::uint64_t andCalls;
    std::uint64_t newNodes;
    std::uint64_t liveNodes;
    double bytesPerNode;
    double rebuildSeconds;
    std::uint64_t rebuildCalls;
    std::uint64_t collections;
};

Result run(std::size_t width, bool sim) {
    // Taken before the Manager exists, so its own tables count toward the bytes per live node. The
    // inner block destroys the Manager before run returns.
    const std::size_t heapBefore = heapBytes();
    Result r{};
    {
        Manager m;
        m.toggleAutomaticFRAIGing(false);
        // The only setting that differs between the two modes.
        m.toggleSimCreation(sim);
        std::vector<E> a, b;
        for (std::size_t i = 0; i < width; ++i)
            a.push_back(m.addVariableInternal("a" + std::to_string(i)));
        for (std::size_t i = 0; i < width; ++i)
            b.push_back(m.addVariableInternal("b" + std::to_string(i)));
        pravix::Statistics& s = pravix::Statistics::instance();
        // The statistics belong to the process and keep counting across runs and variable
        // creation, so the run's figures are differences from these values.
        const std::uint64_t calls0 = s.andCalls, new0 = s.newNode, gc0 = s.garbageCollections;
        double t0 = cpuSeconds();
        E miter;
        {
            const std::vector<E> p = arrayMultiplier(a, b);
            // Operands are swapped as well as the structure, so few ANDs are shared with the array
            // multiplier by hashing alone.
            const std::vector<E> q = treeMultiplier(b, a);
            for (std::size_t k = 0; k < p.size(); ++k)
                miter = orE(miter, xorE(p[k], q[k]));
        }
        double t1 = cpuSeconds();
        r.seconds = t1 - t0;
        r.andCalls = s.andCalls - calls0;
        r.newNodes = s.newNode - new0;
        r.collections = s.garbageCollections - gc0;
        m.garbageCollect();
        r.liveNodes = m.nodeCount();
        // Heap growth since before the Manager, spread over the nodes that survive the collection.
        r.bytesPerNode = double(heapBytes() - heapBefore) / double(r.liveNodes);
        // The same construction again: every AND is a unique-table hit.
        const std::uint64_t calls1 = s.andCalls;
        t0 = cpuSeconds();
        {
            const std::vector<E> p = arrayMultiplier(a, b);
            const std::vector<E> q = treeMultiplier(b, a);
            // Built only to repeat the work and then dropped.
            E again;
            for (std::size_t k = 0; k < p.size(); ++k)
                again = orE(again, xorE(p[k], q[k]));
        }
        t1 = cpuSeconds();
        r.rebuildSeconds = t1 - t0;
        r.rebuildCalls = s.andCalls - calls1;
    }
    return r;
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t width = argc > 1 ? static_cast<std::size_t>(std::atoi(argv[1])) : 32;
    std::printf("miter of two %zu-bit multipliers (array vs. carry-save tree)\n", width);
    // An empty string, or any value other than "on" or "off", runs both modes.
    const std::string only = argc > 2 ? argv[2] : "";
    for (bool sim : {false, true}) {
        if ((only == "on" && !sim) || (only == "off" && sim))
            continue;
        const Result r = run(width, sim);
        std::printf("simulation vectors %-3s: %9llu ANDs, %8llu new nodes, %8llu live nodes after gc, %.3f s,"
                    " %.2f M hashed ANDs/s, %.0f bytes/live node, %llu collections; rebuild (all hits) %.2f M ANDs/s\n",
                    sim ? "on" : "off", static_cast<unsigned long long>(r.andCalls),
                    static_cast<unsigned long long>(r.newNodes), static_cast<unsigned long long>(r.liveNodes),
                    r.seconds, double(r.andCalls) / r.seconds / 1e6, r.bytesPerNode,
                    static_cast<unsigned long long>(r.collections),
                    double(r.rebuildCalls) / r.rebuildSeconds / 1e6);
    }
    return 0;
}
