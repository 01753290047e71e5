// Quantifies the inputs of a graph one by one through the hybrid procedure,
// with the arguments the solver's elimination step uses, and reports the CPU
// time and the node counts of every step. With "cofactor" first, all inputs
// are quantified by Shannon steps in one call, as the QBF stage quantifies a
// block, and the report gives the peak resident memory per node of the
// largest live-node count.
//   quantify_bench product <width>          exists a, b . (a * b == c): the
//                                           a and b inputs of a W x W array
//                                           multiplier, c left free
//   quantify_bench random <inputs> <ands> <seed>
//                                           a random graph; every input
//   quantify_bench cofactor product|random ...
#include "circuits.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using pravix::EdgeRef;
using pravix::InternalEdgeRef;
using pravix::Manager;

namespace {

using namespace graphbench;

void quantifyOneByOne(Manager& m, EdgeRef root, const std::vector<EdgeRef>& vars) {
    std::printf("  start: %zu root nodes, %llu live nodes\n", root.nodeCount(),
                static_cast<unsigned long long>(m.nodeCount()));
    const double start = cpuSeconds();
    std::size_t largest = root.nodeCount();
    for (std::size_t i = 0; i < vars.size(); ++i) {
        const bool bddAllowed = Manager::bddQuantifyState().bddAllowed == 1;
        const double t0 = cpuSeconds();
        m.bddQuantifyInplace(root, {vars[i]}, true, true, false, -1.0, nullptr);
        const double t1 = cpuSeconds();
        const std::size_t size = root.isConstant() ? 0 : root.nodeCount();
        if (size > largest)
            largest = size;
        std::printf("  step %2zu (%s): %8.3f s, %8zu root nodes, %9llu live nodes, bdd attempt %s\n", i + 1,
                    vars[i].variableName().c_str(), t1 - t0, size, static_cast<unsigned long long>(m.nodeCount()),
                    bddAllowed ? "yes" : "no");
        std::fflush(stdout);
        if (root.isConstant())
            break;
    }
    std::printf("  total %.3f s, largest root %zu nodes, final root %zu nodes\n", cpuSeconds() - start, largest,
                root.isConstant() ? 0 : root.nodeCount());
}

bool cofactorSteps = false;

// One call for the whole list, as the QBF stage quantifies a block.
void cofactorBlock(Manager& m, EdgeRef root, const std::vector<EdgeRef>& vars) {
    std::printf("  start: %zu root nodes, %llu live nodes, %.1f MB in use\n", root.nodeCount(),
                static_cast<unsigned long long>(m.nodeCount()), double(heapBytes()) / 1e6);
    // The graph's own memory: no BDD sweeps between the steps.
    m._sweepAfterQuantification = false;
    pravix::Statistics& s = pravix::Statistics::instance();
    s.maxNodes = m.nodeCount();
    const double start = cpuSeconds();
    root = root.existentialQ(vars);
    const double seconds = cpuSeconds() - start;
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    std::printf("  %.3f s, final root %zu nodes, largest live count %llu, peak resident %.1f MB, %.0f bytes per "
                "node of the largest live count\n",
                seconds, root.isConstant() ? 0 : root.nodeCount(), static_cast<unsigned long long>(s.maxNodes),
                double(ru.ru_maxrss) / 1e3, double(ru.ru_maxrss) * 1024.0 / double(s.maxNodes));
}

void quantifyInputs(Manager& m, EdgeRef root, const std::vector<EdgeRef>& vars) {
    if (cofactorSteps)
        cofactorBlock(m, root, vars);
    else
        quantifyOneByOne(m, root, vars);
}

void product(std::size_t w) {
    std::printf("exists a, b . a * b == c, %zu-bit operands, inputs one by one\n", w);
    Manager m;
    m.toggleAutomaticFRAIGing(false);
    std::vector<E> a, b, c;
    std::vector<EdgeRef> quantified;
    for (std::size_t i = 0; i < w; ++i) {
        a.push_back(m.addVariableInternal("a" + std::to_string(i)));
        b.push_back(m.addVariableInternal("b" + std::to_string(i)));
        quantified.push_back(EdgeRef(m.extRefTable(), a.back()));
        quantified.push_back(EdgeRef(m.extRefTable(), b.back()));
    }
    for (std::size_t i = 0; i < 2 * w; ++i)
        c.push_back(m.addVariableInternal("c" + std::to_string(i)));
    E equal = !E();
    {
        const std::vector<E> p = arrayMultiplier(a, b);
        for (std::size_t k = 0; k < p.size(); ++k)
            equal = equal & !xorE(p[k], c[k]);
    }
    quantifyInputs(m, EdgeRef(m.extRefTable(), equal), quantified);
}

void random(std::size_t inputs, std::size_t ands, unsigned seed) {
    std::printf("random graph, %zu inputs, %zu AND steps, seed %u, inputs one by one\n", inputs, ands, seed);
    Manager m;
    m.toggleAutomaticFRAIGing(false);
    std::mt19937 rng(seed);
    std::vector<E> pool;
    std::vector<EdgeRef> vars;
    for (std::size_t i = 0; i < inputs; ++i) {
        pool.push_back(m.addVariableInternal("x" + std::to_string(i)));
        vars.push_back(EdgeRef(m.extRefTable(), pool.back()));
    }
    // Operands mostly among recent functions, so the graph grows deep and
    // every input reaches the root.
    for (std::size_t s = 0; s < ands; ++s) {
        const std::size_t window = std::min<std::size_t>(pool.size(), 64);
        const E x = pool[pool.size() - 1 - rng() % window].notIf(rng() & 1);
        const E y = pool[rng() % pool.size()].notIf(rng() & 1);
        pool.push_back(x & y);
    }
    E root = !E();
    for (std::size_t i = 0; i < 8 && i < pool.size(); ++i)
        root = orE(root & pool[pool.size() - 1 - i], pool[pool.size() - 9 - i]);
    quantifyInputs(m, EdgeRef(m.extRefTable(), root), vars);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "cofactor") {
        cofactorSteps = true;
        --argc;
        ++argv;
    }
    const std::string kind = argc > 1 ? argv[1] : "product";
    if (kind == "product") {
        product(argc > 2 ? static_cast<std::size_t>(std::atoi(argv[2])) : 6);
    } else if (kind == "random") {
        random(argc > 2 ? static_cast<std::size_t>(std::atoi(argv[2])) : 24,
               argc > 3 ? static_cast<std::size_t>(std::atoi(argv[3])) : 20000,
               argc > 4 ? static_cast<unsigned>(std::atoi(argv[4])) : 1);
    } else {
        std::fprintf(stderr, "usage: quantify_bench [cofactor] product <width> | random <inputs> <ands> <seed>\n");
        return 1;
    }
    return 0;
}
