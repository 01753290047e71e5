// rwdb-gen: generates the rewriting database of the graph library
// (libs/pravix/reduce/rewrite_database_data.cpp).
//
// For every non-constant NPN class of four-input functions it collects the
// smallest AND-inverter structures of the class's canonical function: all
// structures of up to --enum-gates gates are enumerated exhaustively, and the
// classes that none of them computes get Shannon decompositions over smallest
// implementations of their cofactors, and SAT-based exact synthesis looks for
// smaller structures, one more gate at a time, up to that bound. Per class at most --max-impls structurally
// distinct structures are kept; they all read only the inputs the function
// depends on. The structures of all classes are merged into one node set that
// shares common subgraphs, and the result is written as a C++ source file.
//
// Usage: rwdb-gen [--out FILE] [--enum-gates N] [--max-impls N]
//                 [--conflicts N] [--max-gates N] [--jobs N]
#include "database.hpp"
#include "decompose.hpp"
#include "enumerate.hpp"
#include "exact_synthesis.hpp"

#include <atomic>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace {

using namespace rwdbgen;

struct Options {
    std::string out = "-";
    int enumGates = 4;
    std::size_t maxImpls = 12;
    std::int64_t conflicts = 200000;
    int maxGates = 12;
    int jobs = 4;
};

struct ClassEntry {
    int minGates = -1;
    bool provenMinimal = true;
    std::set<std::string> keys;
    std::vector<Structure> structures;
};

bool usesOnlySupport(const Structure& s, unsigned support) {
    auto ok = [&](int l) { return l / 2 >= 4 || (support & (1u << (l / 2))) != 0; };
    if (!ok(s.root))
        return false;
    for (const auto& g : s.gates)
        if (!ok(g[0]) || !ok(g[1]))
            return false;
    return true;
}

// Records a structure computing f with the given gate count, turned into one
// that computes the canonical function of f's class.
void offer(std::vector<ClassEntry>& classes, const Options& opt, const Structure& s, FourInputFunction f, int gates) {
    const auto& row = pravix::npnRow(f);
    if (row.npnClass == 0)
        return;
    ClassEntry& entry = classes[row.npnClass];
    if (entry.minGates == -1)
        entry.minGates = gates;
    if (entry.minGates != gates || entry.structures.size() >= opt.maxImpls)
        return;
    const Structure t = transform(s, row.transformation);
    const FourInputFunction g = pravix::npn::canonicalFunctions()[row.npnClass];
    if (evaluate(t) != g) {
        std::cerr << "rwdb-gen: transformed structure does not compute its class's function\n";
        std::exit(1);
    }
    if (!usesOnlySupport(t, pravix::npn::supportMask(g)))
        return;
    if (entry.keys.insert(canonicalKey(t)).second)
        entry.structures.push_back(t);
}

// Adds structures (all of one size) to an entry whose list is empty.
void take(ClassEntry& entry, const std::vector<Structure>& structures, const Options& opt) {
    for (const Structure& s : structures)
        if (s.gates.size() == structures.front().gates.size() && entry.structures.size() < opt.maxImpls &&
            entry.keys.insert(canonicalKey(s)).second)
            entry.structures.push_back(s);
    entry.minGates = static_cast<int>(structures.front().gates.size());
}

// A class that no enumerated structure computes: Shannon decompositions give
// an upper bound, and exact synthesis looks for smaller structures below it.
void synthesizeClass(ClassEntry& entry, FourInputFunction g, const Options& opt,
                     const std::function<Structure(FourInputFunction)>& implementation) {
    const std::vector<Structure> decompositions = shannonDecompositions(g, implementation);
    const int bound = decompositions.empty() ? opt.maxGates + 1 : static_cast<int>(decompositions.front().gates.size());
    for (int gates = opt.enumGates + 1; gates < bound && gates <= opt.maxGates; ++gates) {
        std::vector<Structure> found;
        const SynthesisOutcome outcome = synthesize(g, gates, opt.maxImpls, opt.conflicts, found);
        if (outcome == SynthesisOutcome::Unknown)
            entry.provenMinimal = false;
        if (outcome == SynthesisOutcome::Found) {
            take(entry, found, opt);
            return;
        }
    }
    if (!decompositions.empty())
        take(entry, decompositions, opt);
}

int parseInt(const char* s) { return std::atoi(s); }

} // namespace

int main(int argc, char** argv) {
    Options opt;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) {
            std::cerr << "[ERROR] Missing value for option " << a << "\n";
            return 255;
        }
        if (a == "--out")
            opt.out = argv[++i];
        else if (a == "--enum-gates")
            opt.enumGates = parseInt(argv[++i]);
        else if (a == "--max-impls")
            opt.maxImpls = static_cast<std::size_t>(parseInt(argv[++i]));
        else if (a == "--conflicts")
            opt.conflicts = std::atoll(argv[++i]);
        else if (a == "--max-gates")
            opt.maxGates = parseInt(argv[++i]);
        else if (a == "--jobs")
            opt.jobs = parseInt(argv[++i]);
        else {
            std::cerr << "[ERROR] Unknown option " << a << "\n";
            return 255;
        }
    }

    std::vector<ClassEntry> classes(pravix::npn::numClasses);
    for (int gates = 0; gates <= opt.enumGates; ++gates) {
        enumerateStructures(gates,
                            [&](const Structure& s, FourInputFunction f) { offer(classes, opt, s, f, gates); });
        std::cerr << "enumerated structures of " << gates << " gates\n";
    }

    std::vector<int> pending;
    for (int c = 1; c < pravix::npn::numClasses; ++c)
        if (classes[static_cast<std::size_t>(c)].minGates == -1)
            pending.push_back(c);
    std::cerr << pending.size() << " classes left for exact synthesis\n";
    // A smallest implementation of any function whose class was enumerated.
    auto implementation = [&](FourInputFunction f) {
        const auto& row = pravix::npnRow(f);
        const ClassEntry& entry = classes[row.npnClass];
        if (entry.structures.empty()) {
            std::cerr << "rwdb-gen: no enumerated implementation for a cofactor\n";
            std::exit(1);
        }
        return transform(entry.structures.front(), row.inverseTransformation);
    };
    std::atomic<std::size_t> next{0};
    std::mutex log;
    auto worker = [&]() {
        for (std::size_t i; (i = next++) < pending.size();) {
            const int c = pending[i];
            ClassEntry& entry = classes[static_cast<std::size_t>(c)];
            synthesizeClass(entry, pravix::npn::canonicalFunctions()[c], opt, implementation);
            std::lock_guard<std::mutex> lock(log);
            std::cerr << "class " << c << ": " << entry.minGates << " gates, " << entry.structures.size()
                      << " structures" << (entry.provenMinimal ? "" : " (not proven minimal)") << "\n";
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < std::max(1, opt.jobs); ++t)
        threads.emplace_back(worker);
    for (auto& t : threads)
        t.join();

    Database db(pravix::npn::numClasses);
    int unproven = 0, missing = 0;
    for (int c = 1; c < pravix::npn::numClasses; ++c) {
        const ClassEntry& entry = classes[static_cast<std::size_t>(c)];
        unproven += entry.provenMinimal ? 0 : 1;
        missing += entry.structures.empty() ? 1 : 0;
        for (const Structure& s : entry.structures)
            db.add(c, s);
    }
    std::ostringstream header;
    header << "// Generated by tools/rwdb-gen (--enum-gates " << opt.enumGates << " --max-impls " << opt.maxImpls
           << " --conflicts " << opt.conflicts << " --max-gates " << opt.maxGates << "); do not edit.\n"
           << "// " << db.nodeCount() << " AND nodes, " << db.rootCount() << " implementations; " << missing
           << " non-constant classes without one, " << unproven
           << " whose implementations are not proven smallest.\n";
    std::cerr << db.nodeCount() << " nodes, " << db.rootCount() << " roots, " << missing << " classes missing, "
              << unproven << " not proven minimal\n";
    if (opt.out == "-") {
        db.emit(std::cout, header.str());
    } else {
        std::ofstream os(opt.out);
        db.emit(os, header.str());
        if (!os) {
            std::cerr << "[ERROR] Cannot write " << opt.out << "\n";
            return 255;
        }
    }
    return 0;
}
