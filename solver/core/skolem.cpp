#include "core/skolem.hpp"

#include "base/assertion.hpp"
#include "base/literals.hpp"
#include "core/henkinsolver.hpp"

#include <algorithm>
#include <ostream>

void SkolemQExist::checkNotEmpty() const { CORVEL_ASSERT(exVars.size() > 0); }

void SkolemQExist::computeSkolem(pravix::Graph* manager, const std::vector<pravix::EdgeRef>& var2aig,
                                 SkolemTable& result)
{
    // c[k] has exVars[0..k-1] quantified. The function of exVars[k] is a
    // cofactor of c[k], in which the later variables are still free; their
    // functions are built first and substituted.
    const std::size_t n = exVars.size();
    std::vector<pravix::EdgeRef> partial;
    partial.reserve(n);
    partial.push_back(matrix);
    matrix.release();
    for (std::size_t k = 0; k + 1 < n; ++k) {
        CORVEL_ASSERT(exVars[k] < var2aig.size());
        partial.push_back(partial[k].existentialQ(var2aig[exVars[k]]));
    }

    std::vector<pravix::EdgeRef> replacements;
    for (std::size_t pos = n; pos-- > 0;) {
        CORVEL_ASSERT(exVars[pos] < var2aig.size());
        const pravix::EdgeRef& x = var2aig[exVars[pos]];
        pravix::EdgeRef g = partial[pos];
        if (factoring) {
            // The function only matters where the later variables can still
            // be chosen: c[pos + 1] is a care set for c[pos].
            const std::size_t old_count = g.nodeCount();
            bool failed = false;
            const pravix::EdgeRef care = pos + 1 < n ? partial[pos + 1] : g.existentialQ(x);
            const pravix::EdgeRef small = manager->dcmin(g, care, old_count, 120.0, &failed);
            if (!failed && small.nodeCount() < old_count) {
                notices << "Factoring successful: " << small.nodeCount() << " nodes instead of " << old_count
                          << std::endl;
                g = small;
            } else {
                notices << "Factoring failed." << small.nodeCount() << " nodes instead of "
                          << old_count << std::endl;
            }
        }
        // Both candidates satisfy g wherever some value of x does:
        // x := g(x=1) picks 1 exactly where 1 works, x := !g(x=0) picks 0
        // exactly where 0 works. The smaller graph is kept.
        const pravix::EdgeRef p = g.cofactor(x);
        const pravix::EdgeRef q = !g.cofactor(!x);
        g = p.nodeCount() < q.nodeCount() ? p : q;
        if (interpolation) {
            // A Craig interpolant between the two cofactors is another valid
            // choice, often much smaller.
            manager->rewrite();
            const std::size_t limit = std::min(p.nodeCount(), q.nodeCount());
            bool failed = false;
            const pravix::EdgeRef h =
                manager->quantifierEliminationBySubstitution(partial[pos], x, limit, 120.0, &failed).second;
            if (!failed && h.nodeCount() < limit) g = h;
            manager->rewrite();
        }

        // The support is structural: graph reduction after this record was
        // made may have merged its nodes into equivalent ones that mention
        // copies made by later expansions, whose entries the replay has
        // already merged away. g does not depend on them, so any value does.
        const std::vector<pravix::EdgeRef> support = g.supportVariables();
        replacements.clear();
        for (const pravix::EdgeRef& var_aig : support) {
            CORVEL_ASSERT(var_aig.isVariable());
            const auto var_corvel = aigvar2solvervar.find(var_aig.variableIndex());
            const auto found = var_corvel == aigvar2solvervar.end() ? result.end() : result.find(var_corvel->second);
            replacements.push_back(found != result.end() ? found->second : manager->constantFalse());
        }
        result[exVars[pos]] = g.compose(support, replacements);
        // c[pos + 1] was the care set of this step; c[pos] is the next one's.
        if (pos + 1 < n) partial[pos + 1].release();
    }
}

void SkolemQHenkin::computeSkolem(pravix::Graph*, const std::vector<pravix::EdgeRef>& var2aig,
                                  SkolemTable& result)
{
    CORVEL_ASSERT(uVar < var2aig.size());
    const pravix::EdgeRef& c = var2aig[uVar];
    for (std::size_t i = 0; i < vars.size(); ++i) {
        CORVEL_ASSERT(vars0[i] != vars1[i]);
        const auto sk_0 = result.find(vars0[i]);
        const auto sk_1 = result.find(vars1[i]);
        CORVEL_ASSERT(sk_0 != result.end());
        CORVEL_ASSERT(sk_1 != result.end());
        result[vars[i]] = c.ite(sk_1->second, sk_0->second);
        if (vars0[i] != vars[i]) result.erase(vars0[i]);
        if (vars1[i] != vars[i]) result.erase(vars1[i]);
    }
}

void SkolemDepElim::computeSkolem(pravix::Graph*, const std::vector<pravix::EdgeRef>& var2aig,
                                  SkolemTable& result)
{
    CORVEL_ASSERT(uVar < var2aig.size());
    CORVEL_ASSERT(eVar0 != eVar1);
    const auto sk_0 = result.find(eVar0);
    const auto sk_1 = result.find(eVar1);
    CORVEL_ASSERT(sk_0 != result.end());
    CORVEL_ASSERT(sk_1 != result.end());
    result[variable] = var2aig[uVar].ite(sk_1->second, sk_0->second);
    if (eVar0 != variable) result.erase(eVar0);
    if (eVar1 != variable) result.erase(eVar1);
}

void Henkinsolver::pushSkolemUnitPure(unsigned var, bool value)
{
    skolem_data.push_back(std::make_unique<SkolemUnitPure>(var, !value));
}

Henkinsolver::InputPrefix Henkinsolver::inputPrefix() const
{
    InputPrefix prefix;
    prefix.existential.assign(maxIndex() + 1, false);
    prefix.dependencies.resize(maxIndex() + 1);
    for (unsigned var = 1; var <= maxIndex(); ++var) {
        if (!isExistential(var)) continue;
        prefix.existential[var] = true;
        prefix.dependencies[var] = getDependencies(var);
    }
    return prefix;
}

namespace {

// Graph reduction may give a function an equivalent structure that still
// mentions inputs it does not depend on, universals outside its dependency set
// among them: the function is right, but a checker that reads the certificate's
// structure rejects it. Fixing such inputs to 0 changes no value and removes
// them from the cone.
pravix::EdgeRef restrictToDependencies(const pravix::EdgeRef& f, const std::set<unsigned>& dependencies,
                                       const std::map<unsigned, unsigned>& aigvar2solvervar)
{
    std::vector<pravix::EdgeRef> outside;
    for (const pravix::EdgeRef& input : f.supportVariables()) {
        const auto var = aigvar2solvervar.find(static_cast<unsigned>(input.variableIndex()));
        if (var == aigvar2solvervar.end() || dependencies.count(var->second) == 0) outside.push_back(!input);
    }
    return outside.empty() ? f : f.cofactor(outside);
}

}  // namespace

std::vector<pravix::EdgeRef> Henkinsolver::computeSkolemFunctions(const InputPrefix& input)
{
    CORVEL_ASSERT(solution_status == SAT);
    SkolemTable table;
    for (unsigned var = 1; var <= maxIndex(); ++var)
        table[var] = h_universal[var] ? var2aig[var] : h_aig_obj->constantTrue();

    while (!skolem_data.empty()) {
        skolem_data.back()->computeSkolem(h_aig_obj.get(), var2aig, table);
        skolem_data.pop_back();
    }

    // Indices without an entry are numbers the formula never uses (the header
    // may announce more variables than occur) or copies made by expansion,
    // whose entries the replay has merged into their originals. Neither is a
    // variable of the input formula, so any function is a valid certificate
    // for it; constant true keeps the output well-formed.
    std::vector<pravix::EdgeRef> result;
    result.reserve(skolem_max_index + 1);
    result.push_back(h_aig_obj->constantTrue());
    for (unsigned var = 1; var <= skolem_max_index; ++var) {
        CORVEL_ASSERT(result.size() == var);
        const auto found = table.find(var);
        if (found == table.end()) {
            result.push_back(h_aig_obj->constantTrue());
        } else if (var < input.existential.size() && input.existential[var]) {
            result.push_back(restrictToDependencies(found->second, input.dependencies[var], aigvar2solvervar));
        } else {
            result.push_back(found->second);
        }
    }
    return result;
}
