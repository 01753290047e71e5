// Cycle removal: a set of universal variables whose elimination makes the
// dependency sets of the existential variables nested.
//
// Two existentials whose sets are incomparable form a "cycle": no linear
// prefix can place both. Eliminating all universals of one side of the
// difference breaks it. The greedy choice takes the cheaper side pair by pair;
// the exact one asks MaxSAT for a smallest set that breaks every pair.
#include "base/assertion.hpp"
#include "core/var_select.hpp"
#include "process/errors.hpp"
#include "process/stopwatch.hpp"

#include <velkor.hpp>

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <sstream>

CycleRemoverQBFVariableSelection::CycleRemoverQBFVariableSelection(
    const std::vector<bool>& is_deleted, const std::vector<bool>& is_universal, const DependencySets& dependencies,
    std::unique_ptr<DependencySizeVariableSelection> inner)
    : is_deleted(is_deleted), is_universal(is_universal), dependencies(dependencies), inner(std::move(inner))
{
}

bool CycleRemoverQBFVariableSelection::moreVariablesToQuantify()
{
    computeCyclesOnce();
    if (inner) return inner->moreVariablesToQuantify();
    return dropDeletedFromBack(variable_list, is_deleted);
}

unsigned CycleRemoverQBFVariableSelection::getNextVariableToQuantify()
{
    computeCyclesOnce();
    if (inner) return inner->getNextVariableToQuantify();
    return popLiveFromBack(variable_list, is_deleted, is_universal);
}

void CycleRemoverQBFVariableSelection::setVariableList(const std::vector<unsigned>& list)
{
    computeCyclesOnce();
    variable_list = list;
    if (inner) inner->setVariableList(list);
}

std::vector<unsigned> CycleRemoverQBFVariableSelection::getVariableList()
{
    computeCyclesOnce();
    return variable_list;
}

void CycleRemoverQBFVariableSelection::computeCycles()
{
    cycles_computed = true;
    variable_list.clear();

    std::vector<unsigned> existentials;
    for (unsigned var = 1; var < dependencies.size(); ++var)
        if (!is_universal[var] && !is_deleted[var]) existentials.push_back(var);

    std::vector<DependencyCycle> cycles;
    for (std::size_t i = 0; i < existentials.size(); ++i) {
        const std::set<unsigned>& di = dependencies[existentials[i]];
        for (std::size_t j = i + 1; j < existentials.size(); ++j) {
            const std::set<unsigned>& dj = dependencies[existentials[j]];
            DependencyCycle cycle{existentials[i], existentials[j], {}, {}};
            std::set_difference(di.begin(), di.end(), dj.begin(), dj.end(),
                                std::inserter(cycle.only_first, cycle.only_first.end()));
            if (cycle.only_first.empty()) continue;
            std::set_difference(dj.begin(), dj.end(), di.begin(), di.end(),
                                std::inserter(cycle.only_second, cycle.only_second.end()));
            if (cycle.only_second.empty()) continue;
            cycles.push_back(std::move(cycle));
        }
    }

    if (!cycles.empty()) {
        computeEliminationSet(cycles);
        if (verbose) {
            std::cout << "Need to eliminate " << variable_list.size() << " variables on " << cycles.size()
                      << " cycles: ";
            for (const unsigned var : variable_list) std::cout << var << ' ';
            std::cout << std::endl;
        }
    } else if (verbose) {
        std::cout << "No need to eliminate any variables for QBF." << std::endl;
    }
    if (inner) inner->setVariableList(variable_list);
}

void CycleRemoverQBFVariableSelection::computeEliminationSet(const std::vector<DependencyCycle>& cycles)
{
    std::set<unsigned> chosen;
    const auto missing = [&chosen](const std::set<unsigned>& side) {
        std::size_t count = 0;
        for (const unsigned var : side) count += chosen.count(var) == 0 ? 1 : 0;
        return count;
    };
    for (const DependencyCycle& cycle : cycles) {
        const std::set<unsigned>& side =
            missing(cycle.only_second) < missing(cycle.only_first) ? cycle.only_second : cycle.only_first;
        chosen.insert(side.begin(), side.end());
    }
    variable_list.assign(chosen.begin(), chosen.end());
}

void CycleRemoverQBFVariableSelectionExact::computeEliminationSet(const std::vector<DependencyCycle>& cycles)
{
    Stopwatch watch;
    watch.start();
    velkor::Velkor maxsat(1);
    // Under --quiet standard output holds only the verdict and the totals.
    maxsat.setNoticeStream(verbose ? std::cout : std::cerr);

    // Variables 1..n-1 mean "eliminate this universal"; record k has the
    // selectors a = n + 2k (its first side is eliminated entirely) and
    // b = n + 2k + 1 (its second side is).
    const auto n = static_cast<std::uint32_t>(is_universal.size());
    const auto m = static_cast<std::uint32_t>(cycles.size());
    maxsat.setMaxIndex(n + 2 * m);
    const auto pos = [](std::uint32_t v) { return 2 * v; };
    const auto neg = [](std::uint32_t v) { return 2 * v + 1; };

    std::vector<std::uint32_t> clause;
    const auto addSide = [&](const std::set<unsigned>& side, std::uint32_t selector) {
        for (const unsigned u : side) {
            clause = {pos(u), neg(selector)};
            maxsat.addClause(clause, 1);
        }
        clause.clear();
        for (const unsigned u : side) clause.push_back(neg(u));
        clause.push_back(pos(selector));
        maxsat.addClause(clause, 1);
    };
    for (std::uint32_t k = 0; k < m; ++k) {
        const std::uint32_t a = n + 2 * k;
        const std::uint32_t b = a + 1;
        clause = {pos(a), pos(b)};
        maxsat.addClause(clause, 1);
        addSide(cycles[k].only_first, a);
        addSide(cycles[k].only_second, b);
    }
    for (std::uint32_t i = 1; i < n; ++i) {
        if (!is_universal[i]) continue;
        clause = {neg(i)};
        maxsat.addSoftClause(clause);
    }

    std::uint32_t optimum = 0;
    if (maxsat.maxSolve(optimum, 1) != 10) {
        std::cerr << "[ERROR] Couldn't find elimination set using MAXSAT!" << std::endl;
        std::exit(255);
    }

    // Only live universal variables are candidates: a model may set any
    // variable that no clause constrains (an existential's number) to true.
    variable_list.clear();
    const std::vector<std::uint32_t>& model = maxsat.model();
    for (std::size_t v = 1; v < model.size() && v < n; ++v) {
        const std::uint32_t lit = model[v];
        if (lit == 0 || (lit & 1u) != 0) continue;
        const unsigned var = lit >> 1;
        if (var < n && is_universal[var] && !is_deleted[var]) variable_list.push_back(var);
    }
    std::sort(variable_list.begin(), variable_list.end());
    variable_list.erase(std::unique(variable_list.begin(), variable_list.end()), variable_list.end());

    watch.stop();
    if (verbose) {
        std::ostringstream took;
        took << std::fixed << std::setprecision(3) << watch.read();
        std::cout << "Solving MAXSAT problem took " << took.str() << " seconds." << std::endl;
    }
}
