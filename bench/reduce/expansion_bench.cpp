// Graphs after universal expansion: reads a DQDIMACS file, preprocesses it as
// the solver does by default (detected gates become graph nodes), copies the
// matrix into a graph of its own and expands universal variables there (the
// one with the fewest dependent existentials first: f := f[u:=0] AND f[u:=1]
// with fresh copies of u's dependents in the second half), with no reduction
// in between, until the graph has at least MIN-ANDS AND nodes or no universal
// is left. Then writes it as binary AIGER and reduces it (reduce_report.hpp).
// A formula that preprocessing decides prints "<name> decided".
//   expansion_bench FILE OUT.aig [MIN-ANDS]      (default 20000)
#include "reduce_report.hpp"

#include "core/walks.hpp"

#include "cli/formula_file.hpp"
#include "cli/options.hpp"
#include "core/henkinsolver.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

using graphbench::E;

namespace {

// The cone of root, rebuilt in m; inputs maps the graph variables of the
// source to those of m (a variable that no longer stands for one of the
// formula's gets a fresh input).
E copyCone(const pravix::Edge& root, pravix::Manager& m, std::unordered_map<int, E>& inputs) {
    if (root.isConstant())
        return root.isInverted() ? !E() : E();
    std::unordered_map<const pravix::Node*, E> done;
    std::vector<pravix::Node*> stack;
    const auto finished = [&done](const pravix::Node* n) { return n == nullptr || done.count(n) != 0; };
    pravix::postOrder(root.node(), stack, finished, [&](pravix::Node* n) {
        if (n->isVar()) {
            auto in = inputs.find(n->varIndex());
            if (in == inputs.end())
                in = inputs.emplace(n->varIndex(), m.addVariableInternal("")).first;
            done.emplace(n, in->second);
            return;
        }
        const E r = done.at(n->parent1().node()).notIf(n->parent1().isInverted()) &
                    done.at(n->parent2().node()).notIf(n->parent2().isInverted());
        done.emplace(n, r.notIf(n->isNAND()));
    });
    return done.at(root.node()).notIf(root.isInverted());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::cerr << "usage: expansion_bench FILE OUT.aig [MIN-ANDS]\n";
        return 2;
    }
    const std::string file = argv[1];
    const std::size_t minAnds = argc > 3 ? static_cast<std::size_t>(std::atol(argv[3])) : 20000;
    std::string name = file.substr(file.find_last_of('/') + 1);
    for (const char* suffix : {".gz", ".dqdimacs", ".qdimacs"})
        if (name.size() > std::strlen(suffix) && name.compare(name.size() - std::strlen(suffix), std::string::npos, suffix) == 0)
            name.erase(name.size() - std::strlen(suffix));

    Henkinsolver solver;
    std::vector<std::string> args{"expansion_bench", "--quiet", file};
    std::vector<char*> argvSolver;
    for (std::string& a : args)
        argvSolver.push_back(a.data());
    handleOptions(static_cast<int>(argvSolver.size()), argvSolver.data(), solver);
    readDQBFFile(solver, file);
    if (solver.preprocess() != Henkinsolver::UNKNOWN) {
        std::printf("%s decided\n", name.c_str());
        return 0;
    }
    // Without detected gates the formula stays clauses; the solver makes its
    // graph from them when it needs one.
    if (!solver.isAIGValid())
        solver.buildAIGFromClauses();
    if (solver.getAIG().isConstant()) {
        std::printf("%s decided\n", name.c_str());
        return 0;
    }

    pravix::Manager m;
    m.toggleAutomaticFRAIGing(false);
    std::unordered_map<int, E> inputs;
    std::map<unsigned, E> var;                        // solver variable -> input of m
    std::map<unsigned, std::set<unsigned>> dependsOn; // existential -> its universals
    std::vector<unsigned> universals;
    for (unsigned v = 1; v <= solver.maxIndex(); ++v) {
        if (solver.isDeleted(v))
            continue;
        var[v] = m.addVariableInternal("");
        inputs.emplace(solver.varToEdgeref(v).getInternal().node()->varIndex(), var[v]);
        if (solver.isUniversal(v))
            universals.push_back(v);
        else
            dependsOn[v] = solver.getDependencies(v);
    }
    E f = copyCone(solver.getAIG().getInternal(), m, inputs);
    unsigned next = solver.maxIndex() + 1;
    while (!f.isConstant() && f.node()->nodeCount() < minAnds && !universals.empty()) {
        auto dependents = [&](unsigned u) {
            std::vector<unsigned> d;
            for (const auto& [e, us] : dependsOn)
                if (us.count(u) != 0)
                    d.push_back(e);
            return d;
        };
        const auto u = std::min_element(universals.begin(), universals.end(), [&](unsigned a, unsigned b) {
            return dependents(a).size() < dependents(b).size();
        });
        const unsigned x = *u;
        universals.erase(u);
        pravix::EdgeRef g(m.extRefTable(), f);
        const pravix::EdgeRef input(m.extRefTable(), var[x]);
        std::vector<pravix::EdgeRef> olds, copies;
        for (unsigned e : dependents(x)) {
            dependsOn[e].erase(x);
            var[next] = m.addVariableInternal("");
            dependsOn[next] = dependsOn[e];
            olds.emplace_back(m.extRefTable(), var[e]);
            copies.emplace_back(m.extRefTable(), var[next]);
            ++next;
        }
        f = (g.cofactor(!input) & g.cofactor(input).compose(olds, copies)).getInternal();
    }
    const std::vector<pravix::EdgeRef> roots{pravix::EdgeRef(m.extRefTable(), f)};
    f.clear();
    inputs.clear();
    var.clear();
    return reducebench::reduceAndReport(m, name, roots, argv[2]);
}
