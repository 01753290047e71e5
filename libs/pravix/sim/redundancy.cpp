// Redundant variables: f does not depend on v exactly when two copies of f's
// cone that agree everywhere except on v cannot differ at the output. Checked
// in a private solver; only an "unsatisfiable" answer declares a variable
// redundant.
#include "core/manager.hpp"

#include "cputime.hpp"
#include "satcore.hpp"

#include <iostream>
#include <map>

namespace pravix {

namespace {

// Encodes f's cone twice. `copyVar` gives the two solver variables of a
// variable node; AND nodes always get one variable per copy.
template <class CopyVar>
std::map<Node*, std::pair<satcore::Var, satcore::Var>> encodeTwice(satcore::IncrementalSolver& solver, Node* f,
                                                                   CopyVar copyVar) {
    // Maps each cone node to its solver variables in copy A and copy B, and is returned so callers
    // can constrain the copies of variable nodes.
    std::map<Node*, std::pair<satcore::Var, satcore::Var>> vars;
    // The vars.at calls below need every parent mapped before its child, so the cone must list
    // parents first; otherwise at throws std::out_of_range.
    const std::vector<Node*> cone = f->coneVector();
    for (Node* n : cone) {
        if (n->isVar()) {
            vars[n] = copyVar(n);
            continue;
        }
        const auto& p1 = vars.at(n->parent1().node());
        const auto& p2 = vars.at(n->parent2().node());
        std::pair<satcore::Var, satcore::Var> mine(solver.newVar(), solver.newVar());
        for (int copy = 0; copy < 2; ++copy) {
            const satcore::Var gv = copy == 0 ? mine.first : mine.second;
            // The literal is negated for a NAND node, so each copy's variable holds the node's own
            // value while addAnd states the AND of the parent literals.
            const satcore::Lit g = satcore::mkLit(gv, n->isNAND());
            const satcore::Lit a = satcore::mkLit(copy == 0 ? p1.first : p1.second, n->parent1().isInverted());
            const satcore::Lit b = satcore::mkLit(copy == 0 ? p2.first : p2.second, n->parent2().isInverted());
            solver.addAnd(g, a, b);
        }
        vars[n] = mine;
    }
    const auto& out = vars.at(f);
    // Together with the next clause this forces the two copies' outputs to differ, so every model
    // is a pair of inputs on which f disagrees.
    solver.addClause(satcore::mkLit(out.first), satcore::mkLit(out.second));
    solver.addClause(satcore::mkLit(out.first, true), satcore::mkLit(out.second, true));
    return vars;
}

} // namespace

std::vector<Node*> Manager::findRedundantVariablesSAT(Node* f, const std::vector<Node*>& candidates) {
    satcore::IncrementalSolver solver;
    auto vars = encodeTwice(solver, f, [&solver](Node*) {
        const satcore::Var a = solver.newVar();
        const satcore::Var b = solver.newVar();
        return std::make_pair(a, b);
    });
    std::vector<Node*> result;
    if (candidates.empty())
        return result;
    std::vector<satcore::Var> selectors;
    selectors.reserve(candidates.size());
    for (Node* c : candidates) {
        const satcore::Var s = solver.newVar();
        // Pushed before the cone test so that selectors[j] always belongs to candidates[j]; a
        // candidate outside the cone keeps an unconstrained selector.
        selectors.push_back(s);
        auto it = vars.find(c);
        if (it == vars.end())
            continue; // not in the cone: no copies to constrain
        const satcore::Lit S = satcore::mkLit(s);
        const satcore::Lit vA = satcore::mkLit(it->second.first), vB = satcore::mkLit(it->second.second);
        // The first two clauses make S force the copies of c to differ; the last two make not-S
        // force them equal.
        solver.addClause(satcore::litNeg(S), vA, vB);
        solver.addClause(satcore::litNeg(S), satcore::litNeg(vA), satcore::litNeg(vB));
        solver.addClause(S, satcore::litNeg(vA), vB);
        solver.addClause(S, vA, satcore::litNeg(vB));
    }
    std::vector<satcore::Lit> assumptions(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        for (std::size_t j = 0; j < candidates.size(); ++j)
            assumptions[j] = satcore::mkLit(selectors[j], j != i);
        // A satisfiable or unknown answer leaves the candidate out of the result.
        if (solver.solve(assumptions) == satcore::Value::False)
            result.push_back(candidates[i]);
    }
    return result;
}

bool Manager::isRedundantVariableSAT(Node* f, Node* v) {
    satcore::IncrementalSolver solver;
    satcore::Var vB = -1;
    // Every variable except v shares one solver variable across both copies, so the copies can
    // differ only on v.
    encodeTwice(solver, f, [&solver, v, &vB](Node* n) {
        const satcore::Var a = solver.newVar();
        if (n != v)
            return std::make_pair(a, a);
        vB = solver.newVar();
        return std::make_pair(a, vB);
    });
    // v was never met in f's cone, so f cannot depend on it and no solving is needed.
    if (vB == -1)
        return true;
    // Fixing copy B's v to false loses nothing: the output clauses are symmetric, so a dependence
    // on v still shows up with copy A's v true.
    solver.addClause(satcore::mkLit(vB, true));
    return solver.solve() == satcore::Value::False;
}

std::vector<Node*> Node::removeRedundantVariables(bool remove) {
    Manager* m = _manager;
    Statistics& s = Statistics::instance();
    const VarSupport supp = support();
    const std::size_t c = supp.vars();
    if (m->_verbosity > 2)
        std::cout << "checking redundance of " << c << " variables" << std::endl;
    // One combined check is counted per call, and one single check per support variable.
    ++s.redundancyCombined;
    s.redundancySingle += c;
    std::vector<Node*> candidates;
    for (Node* v : m->_variables)
        if (supp.contains(static_cast<std::size_t>(v->varIndex())))
            candidates.push_back(v);
    const double start = ostrel::cpuTime();
    std::vector<Node*> result = m->findRedundantVariablesSAT(this, candidates);
    s.redundancyTime += ostrel::cpuTime() - start;
    if (m->_verbosity > 2)
        std::cout << "found " << result.size() << " redundant variables" << std::endl;
    s.redundancyDetected += result.size();
    if (remove && !result.empty()) {
        const bool savedFraig = m->_automaticFRAIGing;
        const int savedVerbosity = m->_verbosity;
        // Automatic FRAIGing needs vectors; switching it on here without them
        // would break the equivalence step, so the reduction is skipped then.
        if (m->_simCreation) {
            // FRAIGing is forced on and output silenced only while the cofactor runs; both
            // settings are restored right after it.
            m->_automaticFRAIGing = true;
            m->_verbosity = 0;
            std::vector<InternalEdgeRef> literals;
            literals.reserve(result.size());
            for (Node* v : result)
                literals.emplace_back(v, false);
            if (savedVerbosity > 2)
                std::cout << "trying to eliminate" << std::endl << "nodecount before: " << nodeCount() << std::endl;
            InternalEdgeRef(this, false).cofactor(literals).clear();
            if (savedVerbosity > 2)
                std::cout << "nodecount after: " << nodeCount() << std::endl;
            m->_verbosity = savedVerbosity;
            m->_automaticFRAIGing = savedFraig;
        }
    }
    return result;
}

} // namespace pravix
