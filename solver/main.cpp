// Entry point of corvel: one solve from the command line to the exit status.
//
// Steps that need the graph library (preprocessing, the filters, the
// elimination loop and QBF stage on the graph, Skolem functions and ABC) are
// not part of this build; the driver skips them, and a formula it cannot
// decide without them is reported as UNKNOWN.
#include "errors.hpp"
#include "henkinsolver.hpp"
#include "inputfile.hpp"
#include "memory.hpp"
#include "options.hpp"
#include "stopwatch.hpp"

#include <exception>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <new>
#include <sstream>

namespace {

// Times print with three decimals, memory with two.
std::string fixedPoint(double value, int decimals)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str();
}

std::string seconds(double value) { return fixedPoint(value, 3) + " s"; }

std::string peakMemory() { return fixedPoint(getMemoryUsage(3) / 1024.0, 2) + " MB"; }

void writePreprocessedFormula(const Henkinsolver& solver, const RunOptions& options)
{
    using PO = Henkinsolver::PreprocessorOption;
    if (solver.getOption(PO::GATE_DETECTION)) fatalError("Gate detection conflicts with writing a CNF");

    const std::string name = options.outfile == "auto" ? autoOutfileName(options.input_file) : options.outfile;
    std::ofstream out(name, std::ios::trunc);
    out << "c Created from '" << options.input_file << "' by preprocessing\n";
    solver.writeDQBF(out, true);
    out.close();
    // Closing writes what is still buffered, and can fail (a full disk).
    if (!out) throw UserError("Could not write to output stream!");
}

void printStatistics(const Henkinsolver& solver, const Stopwatch& total)
{
    std::cout << "[CORE] Number of done_all_quant " << solver.getNumDoneAllQuant() << '\n'
              << "[CORE] Number of done_exist_quant " << solver.getNumDoneExistQuant() << '\n'
              << "[CORE] Number of done_unitpure_quant " << solver.getNumUnits() + solver.getNumPures() << '\n'
              << "[CORE] Number of unit " << solver.getNumUnits() << '\n'
              << "[CORE] Number of pure " << solver.getNumPures() << '\n'
              << "[CORE] Number of all pure " << solver.getNumAllPures() << '\n'
              << "[CORE] Number of exist pure " << solver.getNumExistPures() << '\n'
              << "[CORE] Number of irrelevant " << solver.getNumIrrelevant() << '\n'
              << "[CORE] Memory consumption " << peakMemory() << "\n\n"
              << "Time for preprocessing " << seconds(solver.getPreprocessingTime()) << '\n'
              << "Time for DQBF elimination " << seconds(solver.getDQBFElimTime()) << '\n'
              << "Time for QBF solution " << seconds(solver.getQBFSolveTime()) << '\n'
              << "Time for unit/pure processing " << seconds(solver.getUnitPureTime()) << '\n'
              << "Time for fast refutation " << seconds(solver.getFastRefutationTime()) << '\n'
              << "Time for solving " << seconds(total.read()) << '\n';
}

int run(int argc, char** argv)
{
    using CO = Henkinsolver::CoreOption;

    Henkinsolver solver;
    Stopwatch total;
    total.start();

    // Errors end the process from inside this block, before the solver is
    // destroyed: its state may be half-way through an operation.
    try {
        const RunOptions options = handleOptions(argc, argv, solver);
        if (options.usage_shown) return 0;
        const bool verbose = solver.getOption(CO::VERBOSE);

        readDQBFFile(solver, options.input_file);
        if (verbose) {
            std::cout << "[PARSER] Number of universal variables: " << solver.getNumUnivVars() << '\n'
                      << "[PARSER] Number of existential variables: " << solver.getNumExistentials() << '\n'
                      << "[PARSER] Number of clauses: " << solver.getNumClauses() << "\n\n";
            std::cout.flush();
        }

        // No verdict yet: preprocessing, which may find one, is not part of
        // this build.
        Henkinsolver::SatValue result = Henkinsolver::UNKNOWN;

        if (!options.outfile.empty()) writePreprocessedFormula(solver, options);

        if (result == Henkinsolver::UNKNOWN && solver.isQBF()) {
            if (verbose) std::cout << "Formula is a QBF. Using a QBF solver to solve it." << std::endl;
            result = Henkinsolver::QBF;
        }

        if (options.solve) {
            if (result == Henkinsolver::UNKNOWN) result = solver.solve();
            if (result == Henkinsolver::QBF) {
                if (verbose)
                    std::cout << "Formula is now a QBF with " << solver.getNumExistentials() << " existential and "
                              << solver.getNumUnivVars()
                              << " universal variables. Calling a QBF solver to solve it." << std::endl;
                result = solver.solveQBF();
            }
        }

        if (verbose) printStatistics(solver, total);

        // A formula recognised as a QBF but left unsolved ("--solve 0") has no
        // verdict: that is UNKNOWN, not an error.
        if (result == Henkinsolver::QBF) result = Henkinsolver::UNKNOWN;
        const char* verdict = result == Henkinsolver::SAT     ? "SAT"
                              : result == Henkinsolver::UNSAT ? "UNSAT"
                              : result == Henkinsolver::UNKNOWN ? "UNKNOWN"
                                                                : nullptr;
        if (verdict == nullptr) fatalError("Unexpected result value.");
        std::cout << (verbose ? "[RESULT] " : "") << verdict << '\n';

        if (result == Henkinsolver::SAT && options.skolem_given)
            fatalError("Computing Skolem functions is not available in this build.");

        std::cout << "Total time " << seconds(total.read()) << '\n'
                  << "Total memory consumption " << peakMemory() << '\n'
                  << std::endl;
        return result;
    } catch (const std::bad_alloc&) {
        fatalError("Out of memory.");
    } catch (const std::exception& e) {
        fatalError(e.what());
    } catch (...) {
        fatalError("Unexpected internal error.");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        fatalError("Out of memory.");
    } catch (...) {
        fatalError("Unexpected internal error.");
    }
}
