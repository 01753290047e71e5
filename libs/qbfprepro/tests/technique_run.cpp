// Runs single preprocessor techniques on a DQDIMACS formula, for the check
// that each of them keeps the formula's truth on its own.
//
//   qbfprepro_technique_run FILE TECHNIQUE[,TECHNIQUE...]
//
// Loads the formula as the solver's bridge does, runs the named techniques in
// order (each after unit propagation, which settles what the one before left
// pending) and writes the formula that remains as DQDIMACS on standard
// output, exit 0. A technique that decides the formula ends the run with the
// verdict: SAT and 10, or UNSAT and 20. Malformed input or an unknown
// technique exits with 2.
#include "instance.hpp"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Formula {
    int variables = 0;
    std::vector<int> universals;
    std::vector<std::pair<int, std::vector<int>>> existentials;
    std::vector<std::vector<int>> clauses;  // internal literals
};

[[noreturn]] void fail(const std::string& message)
{
    std::cerr << "qbfprepro_technique_run: " << message << '\n';
    std::exit(2);
}

// The token format of the shared tools, one line per quantifier block and
// clauses ended by 0; a variable in no block is an existential without
// dependencies.
Formula read(std::istream& in)
{
    Formula f;
    std::vector<int> seen;
    std::vector<int> clause;
    std::string line;
    bool header = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        if (!(words >> first) || first == "c") continue;
        if (first == "p") {
            std::string cnf;
            int count = 0;
            if (!(words >> cnf >> f.variables >> count) || cnf != "cnf" || f.variables < 0) fail("bad header");
            seen.assign(static_cast<std::size_t>(f.variables) + 1, 0);
            header = true;
            continue;
        }
        if (!header) fail("no header");
        const auto variable = [&](int v) {
            if (v < 1 || v > f.variables) fail("variable out of range: " + std::to_string(v));
            if (seen[static_cast<std::size_t>(v)]++ != 0) fail("variable declared twice: " + std::to_string(v));
            return v;
        };
        if (first == "a") {
            for (int v; words >> v && v != 0;) f.universals.push_back(variable(v));
        } else if (first == "e") {
            for (int v; words >> v && v != 0;) f.existentials.push_back({variable(v), f.universals});
        } else if (first == "d") {
            int v = 0;
            words >> v;
            std::vector<int> deps;
            for (int u; words >> u && u != 0;) deps.push_back(u);
            f.existentials.push_back({variable(v), deps});
        } else {
            std::istringstream literals(line);
            for (int l; literals >> l;) {
                if (l == 0) {
                    f.clauses.push_back(clause);
                    clause.clear();
                } else if (std::abs(l) > f.variables) {
                    fail("literal out of range: " + std::to_string(l));
                } else {
                    clause.push_back(l > 0 ? 2 * l : 2 * -l + 1);
                }
            }
        }
    }
    if (!header || !clause.empty()) fail("no header or an unterminated clause");
    for (int v = 1; v <= f.variables; ++v)
        if (seen[static_cast<std::size_t>(v)] == 0) f.existentials.push_back({v, {}});
    return f;
}

void write(const qbf::Instance& instance, int variables)
{
    const auto prefix = instance.getDQBFPrefix();
    const auto clauses = instance.getClauses();
    std::cout << "p cnf " << variables << ' ' << clauses.size() << '\n';
    if (!prefix.first.empty()) {
        std::cout << 'a';
        for (const unsigned u : prefix.first) std::cout << ' ' << u;
        std::cout << " 0\n";
    }
    for (const auto& entry : prefix.second) {
        std::cout << "d " << entry.first;
        for (const unsigned u : entry.second) std::cout << ' ' << u;
        std::cout << " 0\n";
    }
    for (const auto& clause : clauses) {
        for (const int l : clause) std::cout << qbf::dimacs(l) << ' ';
        std::cout << "0\n";
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) fail("usage: qbfprepro_technique_run FILE TECHNIQUE[,TECHNIQUE...]");
    std::ifstream in(argv[1]);
    if (!in) fail(std::string("cannot read ") + argv[1]);
    const Formula f = read(in);

    SkolemTrail trail;
    qbf::Instance x;
    x.skolem_data_ptr = &trail;
    const std::map<std::string, std::function<void()>> techniques = {
        {"pure", [&] { x.findMonotone(); }},
        {"forall", [&] { x.forAllReduction(); }},
        {"transitive", [&] { x.transitiveContradictions(); }},
        {"binary-contradictions", [&] { x.findBinaryContradictions(); }},
        {"binary-subsumption", [&] { x.binarySubsumption(); }},
        {"subsumption", [&] { x.subsumption(); }},
        {"self-subsumption", [&] { x.selfSubsumption(); }},
        {"similar", [&] { x.findSimilarClauses(); }},
        {"equivalences", [&] { x.equivalenceReduction(); }},
        {"merge-gates", [&] { x.mergeEquivalentGateDefinitions(); }},
        {"constants-by-sat", [&] { x.findConstantsBySAT(false, 20.0, true); }},
        {"equivalences-by-sat", [&] { x.findEquivalencesBySAT(); }},
        {"shift-gates", [&] { x.shiftGateDefinedVariables(); }},
        {"shift-gates-right", [&] { x.shiftGateDefinedVariablesRight(); }},
        {"reduce-dependencies", [&] { x.reduceDependencies(); }},
        {"blocked", [&] {
             if (x.detectBlockedClauses(false, false)) x.removeBlockedClauses();
         }},
        {"blocked-hidden", [&] {
             if (x.detectBlockedClauses(true, false)) x.removeBlockedClauses();
         }},
        {"blocked-covered", [&] {
             if (x.detectBlockedClauses(false, true)) x.removeBlockedClauses();
         }},
        {"blocked-hidden-covered", [&] {
             if (x.detectBlockedClauses(true, true)) x.removeBlockedClauses();
         }},
        {"implication-chains", [&] { x.findAllImplicationChains(); }},
        // The bridge's cost limit, and one that lets every candidate go.
        {"resolution", [&] { x.selectiveResolution(false, 0.1, true); }},
        {"resolution-all", [&] { x.selectiveResolution(false, 1e9, false); }},
        {"duplicates", [&] { x.removeDuplicateClauses(); }},
        {"trivial", [&] { x.trivialChecks(); }},
    };
    std::vector<std::function<void()>> steps;
    std::istringstream names(argv[2]);
    for (std::string name; std::getline(names, name, ',');) {
        const auto found = techniques.find(name);
        if (found == techniques.end()) fail("unknown technique " + name);
        steps.push_back(found->second);
    }

    // The widening prints a count that is no part of the formula.
    std::streambuf* const out = std::cout.rdbuf(nullptr);
    try {
        qbf::Prefix prefix{{qbf::Universal, f.universals}, {qbf::Existential, {0}}};
        for (const auto& e : f.existentials) prefix[1].second.push_back(e.first);
        x.load(prefix, f.clauses);
        x._depend.resize(static_cast<std::size_t>(x._variables));
        for (const auto& e : f.existentials)
            for (const int u : e.second) x.addDependency(static_cast<unsigned>(e.first), static_cast<unsigned>(u));
        for (const auto& step : steps) {
            x.unitPropagation();
            step();
        }
        x.unitPropagation();
    } catch (const qbf::UNSATException&) {
        std::cout.rdbuf(out);
        std::cout << "UNSAT\n";
        return 20;
    } catch (const qbf::SATException&) {
        std::cout.rdbuf(out);
        std::cout << "SAT\n";
        return 10;
    }
    std::cout.rdbuf(out);
    write(x, f.variables);
    return 0;
}
