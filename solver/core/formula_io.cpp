// The solver's formula input and output over the DQDIMACS format unit: the
// tables filled from a formula record, and records built from the tables for
// the two writers.
#include "base/assertion.hpp"
#include "base/literals.hpp"
#include "core/henkinsolver.hpp"
#include "format/dqdimacs.hpp"
#include "process/errors.hpp"

#include <algorithm>
#include <ostream>

namespace {

// A one-variable formula with the given verdict: (x or not x) is true, the
// units x and not x are false.
dqdimacs::Formula decidedFormula(bool satisfiable)
{
    dqdimacs::Formula formula;
    formula.variables = 1;
    formula.prefix.push_back({'e', {1}, {}});
    if (satisfiable)
        formula.clauses = {{varToLit(1, false), varToLit(1, true)}};
    else
        formula.clauses = {{varToLit(1, false)}, {varToLit(1, true)}};
    return formula;
}

}  // namespace

void Henkinsolver::readDQBF(std::istream& in, unsigned max_variable)
{
    setFormula(dqdimacs::parse(in, max_variable));
}

void Henkinsolver::setFormula(dqdimacs::Formula formula)
{
    clear();
    // Universals in the order declared so far; an 'e' line depends on all.
    std::vector<unsigned> universals;
    for (const dqdimacs::QuantifierBlock& block : formula.prefix) {
        for (const unsigned var : block.variables) {
            if (block.kind == 'a') {
                addVariableA(var);
                universals.push_back(var);
            } else {
                addVariableE(var, block.kind == 'e' ? universals : block.dependencies);
            }
        }
    }
    h_clauses = std::move(formula.clauses);

    // Variables that occur in clauses but in no quantifier line are outermost
    // existentials: they depend on no universal variable.
    unsigned largest_clause_variable = 0;
    for (const Clause& clause : h_clauses)
        for (const unsigned lit : clause) largest_clause_variable = std::max(largest_clause_variable, litToVar(lit));
    if (largest_clause_variable > maxIndex()) updateDatastructure(largest_clause_variable);
    const std::vector<unsigned> none;
    for (const Clause& clause : h_clauses)
        for (const unsigned lit : clause)
            if (isDeleted(litToVar(lit))) addVariableE(litToVar(lit), none);

    // The Skolem functions must cover every variable the formula uses, even
    // when the header announces fewer.
    if (formula.variables) skolem_max_index = *formula.variables;
    skolem_max_index = std::max(skolem_max_index, maxIndex());
    CORVEL_ASSERT(consistency_of_prefix_lists());
}

std::vector<Henkinsolver::Clause> Henkinsolver::clausesForWriting(unsigned& next_free) const
{
    next_free = maxIndex() + 1;
    if (!h_aig_valid) return h_clauses;
    std::map<unsigned, pravix::EdgeRef> inputs;
    for (unsigned var = 1; var <= maxIndex(); ++var) inputs.emplace(var, var2aig[var]);
    unsigned root = 0;
    std::vector<Clause> clauses = h_aig_obj->createCNF(h_aig, inputs, root, next_free, false);
    // A constant matrix has no root literal: false already is the empty
    // clause, and true needs no clause at all.
    if (!h_aig.isConstant()) clauses.push_back({root});
    return clauses;
}

void Henkinsolver::writeDQBF(std::ostream& out, bool annotate) const
{
    CORVEL_ASSERT(consistency_of_prefix_lists());
    if (!out) throw UserError("Could not write to output stream!");

    if (annotate && solution_status == SAT) {
        out << "c Original formula is SAT\n";
        dqdimacs::write(out, decidedFormula(true));
    } else if (annotate && solution_status == UNSAT) {
        out << "c Original formula is UNSAT\n";
        dqdimacs::write(out, decidedFormula(false));
    } else if (annotate && solution_status == QBF) {
        out << "c Original formula is a QBF\n";
        writeQBF(out);
    } else {
        dqdimacs::Formula formula;
        unsigned next_free = 0;
        formula.clauses = clausesForWriting(next_free);
        formula.variables = next_free - 1;
        std::vector<unsigned> universals;
        for (unsigned var = 1; var <= maxIndex(); ++var)
            if (isUniversal(var)) universals.push_back(var);
        formula.prefix.push_back({'a', universals, {}});
        // Deleted indices are written as existentials without dependencies:
        // they occur in no clause, so this keeps the meaning and the numbering.
        for (unsigned var = 1; var <= maxIndex(); ++var) {
            if (isUniversal(var)) continue;
            formula.prefix.push_back({'d', {var}, {}});
            if (!isDeleted(var))
                formula.prefix.back().dependencies.assign(h_dependencies[var].begin(), h_dependencies[var].end());
        }
        // The encoding's gate variables are functions of everything.
        dqdimacs::QuantifierBlock gates{'d', {}, std::move(universals)};
        for (unsigned gate = maxIndex() + 1; gate < next_free; ++gate) gates.variables.push_back(gate);
        if (!gates.variables.empty()) formula.prefix.push_back(std::move(gates));
        dqdimacs::write(out, formula);
    }
}

void Henkinsolver::writeQBF(std::ostream& out) const
{
    CORVEL_ASSERT(consistency_of_prefix_lists());
    CORVEL_ASSERT(solution_status == QBF);
    if (!out) throw UserError("Could not write to output stream!");

    dqdimacs::Formula formula;
    unsigned next_free = 0;
    formula.clauses = clausesForWriting(next_free);
    formula.variables = next_free - 1;
    // The chain, outermost first, in maximal runs of one kind.
    const std::vector<unsigned> prefix = createQBFPrefix();
    std::vector<bool> in_chain(next_free, false);
    for (const unsigned var : prefix) {
        const char kind = isUniversal(var) ? 'a' : 'e';
        if (formula.prefix.empty() || formula.prefix.back().kind != kind) formula.prefix.push_back({kind, {}, {}});
        formula.prefix.back().variables.push_back(var);
        in_chain[var] = true;
    }
    dqdimacs::QuantifierBlock rest{'e', {}, {}};
    for (unsigned var = 1; var < next_free; ++var)
        if (!in_chain[var]) rest.variables.push_back(var);
    formula.prefix.push_back(std::move(rest));
    dqdimacs::writeQdimacs(out, formula);
}
