// Dependency elimination by an external script: the script names single
// dependencies to remove and universal variables to expand so that the
// prefix becomes a chain; the remaining QBF goes to the QBF stage.
#include "base/assertion.hpp"
#include "core/dep_elim_protocol.hpp"
#include "core/henkinsolver.hpp"
#include "core/skolem.hpp"
#include "core/var_select.hpp"
#include "process/errors.hpp"
#include "process/piped_child.hpp"
#include "process/time_limit.hpp"

#include <csignal>
#include <cstring>
#include <iostream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

const char* scriptFlag(Henkinsolver::ElimMethod method)
{
    switch (method) {
    case Henkinsolver::DEP_EXACT: return "--exact";
    case Henkinsolver::DEP_LP: return "--lp";
    case Henkinsolver::DEP_COST: return "--cost";
    case Henkinsolver::VAR_COST: return "--var";
    case Henkinsolver::VAR_NUM: break;
    }
    return nullptr;
}

// Runs the script on the prefix text and returns what it wrote. The script
// gets the rest of the time limit in wall-clock time: this process uses no
// CPU time while it waits, so the CPU-time limit alone would never end a
// script that hangs.
std::string askScript(const std::string& script, const char* flag, const std::string& prefix)
{
    PipedChild child({"python3", script, flag});
    if (child.startError() != 0) throw UserError("Could not open pipe to dep_elim.py!");
    std::string answer;
    int status = 0;
    if (!child.communicate(prefix, answer, status, cpuSecondsLeft())) timeoutHandler(SIGUSR1);
    if (WIFSIGNALED(status))
        throw UserError("The script for dependency elimination was killed by signal " +
                        std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw UserError("The script for dependency elimination failed with exit status " +
                        std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1));
    return answer;
}

}  // namespace

Henkinsolver::SatValue Henkinsolver::solveDepElim()
{
    h_dqbf_elim_timer.start();
    const bool verbose = getOption(CoreOption::VERBOSE);
    const auto finish = [this]() {
        h_dqbf_elim_timer.stop();
        return solution_status;
    };

    unitPurePass();
    if (solution_status == UNKNOWN && h_aig.isZeroSemantic()) solution_status = UNSAT;
    if (solution_status != UNKNOWN) return finish();

    const char* flag = scriptFlag(h_elim_method);
    if (flag == nullptr) return finish();
    struct stat info {};
    if (stat(h_dep_elim_script.c_str(), &info) != 0)
        throw UserError("Cannot find the script for dependency elimination!");

    std::ostringstream prefix;
    writeDepElimPrefix(prefix, h_universal, h_deleted, h_dependencies, h_dont_cares);
    const DepElimAnswer answer =
        readDepElimAnswer(askScript(h_dep_elim_script, flag, prefix.str()), h_universal, h_deleted, h_dependencies);

    if (verbose) {
        std::cout << "Cost = " << answer.cost << '\n';
        if (!answer.expansions.empty()) {
            std::cout << 'V';
            for (const unsigned u : answer.expansions) std::cout << ' ' << u;
            std::cout << '\n';
        }
        for (const auto& removal : answer.removals) {
            std::cout << "D " << removal.first << " ->";
            for (const unsigned u : removal.second) std::cout << ' ' << u;
            std::cout << '\n';
        }
    }

    std::vector<unsigned> copies;
    std::vector<unsigned> next;
    for (const auto& removal : answer.removals) {
        if (verbose) std::cout << "Eliminated dependency of " << removal.first << " on ";
        copies.assign(1, removal.first);
        for (const unsigned u : removal.second) {
            next.clear();
            for (const unsigned x : copies) {
                // A copy that does not depend on u stays in the list, so the
                // later removals of the record still reach it.
                next.push_back(x);
                const std::pair<unsigned, unsigned> split = eliminateDependency(h_aig, x, u);
                if (split.first != 0) next.push_back(split.second);
            }
            copies.swap(next);
            if (verbose) std::cout << u << ' ';
        }
        if (verbose) std::cout << std::endl;
    }

    if (!answer.expansions.empty()) {
        DependencySizeVariableSelection order(h_deleted, h_universal, h_dependencies);
        order.setVariableList(answer.expansions);
        while (order.moreVariablesToQuantify()) {
            const unsigned u = order.getNextVariableToQuantify();
            const SatValue result = quantifyHenkin(h_aig, u);
            ++done_all_quant;
            if (result != UNKNOWN) {
                solution_status = result;
                return finish();
            }
            unitPurePass();
            if (solution_status != UNKNOWN) return finish();
        }
    }

    if (h_aig.isZeroSemantic()) {
        solution_status = UNSAT;
    } else if (h_aig.isOneSemantic()) {
        solution_status = SAT;
    } else {
        // The answer was checked to leave a chain; the passes since can only
        // remove variables.
        CORVEL_ASSERT(isQBF());
        solution_status = QBF;
    }
    return finish();
}

std::pair<unsigned, unsigned> Henkinsolver::eliminateDependency(pravix::EdgeRef& f, unsigned exist_var,
                                                                 unsigned univ_var)
{
    CORVEL_ASSERT(isExistential(exist_var));
    CORVEL_ASSERT(isUniversal(univ_var));
    CORVEL_ASSERT(exist_var <= maxIndex());
    CORVEL_ASSERT(univ_var <= maxIndex());
    if (!removeDependency(exist_var, univ_var)) return {0, 0};

    const unsigned copy = maxIndex() + 1;
    addVariableE(copy, h_dependencies[exist_var]);
    // Where u is 1 the copy stands for e, where u is 0 e itself; neither
    // depends on u any more.
    const pravix::EdgeRef split = var2aig[univ_var].ite(var2aig[copy], var2aig[exist_var]);
    f = f.compose({var2aig[exist_var]}, {split});
    CORVEL_ASSERT(!hasDependency(exist_var, univ_var));
    CORVEL_ASSERT(!hasDependency(copy, univ_var));

    if (getOption(CoreOption::SKOLEM_ENABLED))
        skolem_data.push_back(std::make_unique<SkolemDepElim>(univ_var, exist_var, exist_var, copy));
    return {exist_var, copy};
}
