// The part both reduction benchmarks share: write the roots as binary AIGER
// (for the same run of the other tool), reduce the graph with rewriting
// followed by FRAIG reduction and print one line:
//   <name> inputs <i> ands <before> rewrite <after rewrite> fraig <after fraig> seconds <cpu>
#pragma once

#include "../graph/circuits.hpp"

#include "core/manager.hpp"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace reducebench {

inline std::size_t andCount(pravix::Manager& m) {
    m.garbageCollect();
    return m.nodeCount() - m.variableCount();
}

// Returns the exit status of the benchmark.
inline int reduceAndReport(pravix::Manager& m, const std::string& name, const std::vector<pravix::EdgeRef>& roots,
                           const char* aigPath) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < roots.size(); ++i)
        names.push_back("o" + std::to_string(i));
    {
        std::ofstream file(aigPath, std::ios::binary);
        if (!m.exportAIGER(file, roots, names, false)) {
            std::cerr << "[ERROR] Cannot write " << aigPath << "\n";
            return 255;
        }
    }
    const std::size_t before = andCount(m);
    const double start = graphbench::cpuSeconds();
    m.rewrite();
    const std::size_t rewritten = andCount(m);
    m.makeFRAIG(-1);
    const std::size_t reduced = andCount(m);
    const double seconds = graphbench::cpuSeconds() - start;
    std::printf("%s inputs %zu ands %zu rewrite %zu fraig %zu seconds %.3f\n", name.c_str(), m.variableCount(),
                before, rewritten, reduced, seconds);
    return 0;
}

} // namespace reducebench
