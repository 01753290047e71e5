// Entry point of corvel: one solve from the command line to the exit status.
#include "cli/formula_file.hpp"
#include "cli/options.hpp"
#include "core/henkinsolver.hpp"
#include "process/abc.hpp"
#include "process/children.hpp"
#include "process/errors.hpp"
#include "process/memory.hpp"
#include "process/stopwatch.hpp"

#include <cerrno>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <new>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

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

std::string outfileName(const RunOptions& options)
{
    return options.outfile == "auto" ? autoOutfileName(options.input_file) : options.outfile;
}

void writePreprocessedFormula(const Henkinsolver& solver, const RunOptions& options)
{
    using PO = Henkinsolver::PreprocessorOption;
    if (solver.getOption(PO::GATE_DETECTION)) fatalError("Gate detection conflicts with writing a CNF");
    writeDQBFFile(solver, outfileName(options), options.input_file);
}

// The file a writer opening the name would create: symbolic links followed,
// including a last one whose target does not exist yet and chains of them,
// each target read relative to its link's folder.
std::filesystem::path openedPath(const std::string& name)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path path = fs::weakly_canonical(fs::absolute(name, error), error);
    // The system's own bound on links followed in one name; a longer chain
    // opens nothing, so any path will do.
    for (int hops = 0; hops < 40 && !error; ++hops) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
        const fs::path target = fs::read_symlink(path, error);
        if (error) break;
        path = fs::weakly_canonical(path.parent_path() / target, error);
    }
    return error ? fs::path() : path;
}

// Whether two names lead to one file: the same device and inode where both
// exist, so that hard links, symbolic links and other spellings count;
// otherwise the same file a writer would create for each.
bool sameFile(const std::string& a, const std::string& b)
{
    struct stat info_a {}, info_b {};
    const bool has_a = stat(a.c_str(), &info_a) == 0;
    const bool has_b = stat(b.c_str(), &info_b) == 0;
    if (has_a && has_b) return info_a.st_dev == info_b.st_dev && info_a.st_ino == info_b.st_ino;
    if (has_a != has_b) return false;
    const std::filesystem::path path_a = openedPath(a);
    return !path_a.empty() && path_a == openedPath(b);
}

// The files a run writes must not be the formula it reads, which writing
// them would destroy, nor one another.
void checkDistinctFiles(const RunOptions& options)
{
    const bool outfile = !options.outfile.empty();
    const std::string output = outfile ? outfileName(options) : "";
    const std::string& input = options.input_file;
    if (options.skolem_given && sameFile(options.skolem_file, input))
        throw UserError("The Skolem file '" + options.skolem_file + "' is the input file '" + input + "'");
    if (outfile && sameFile(output, input))
        throw UserError("The output file '" + output + "' is the input file '" + input + "'");
    if (options.skolem_given && outfile && sameFile(options.skolem_file, output))
        throw UserError("The Skolem file '" + options.skolem_file + "' is the output file '" + output + "'");
}

std::string cannotOpenForWriting(const std::string& name) { return "Could not open file " + name + " for writing!"; }

// The Skolem file is written after solving, which may take hours; a name that
// cannot be created is reported before, without creating the file (an
// unsatisfiable formula leaves none).
void checkCreatable(const std::string& name)
{
    // An empty name opens nothing, though the directory it seems to lie in
    // is writable.
    if (name.empty()) throw UserError("The Skolem file name is empty");
    struct stat info {};
    if (stat(name.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode) || access(name.c_str(), W_OK) != 0) throw UserError(cannotOpenForWriting(name));
        return;
    }
    const bool missing = errno == ENOENT;
    const std::size_t slash = name.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    if (!missing || stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || access(dir.c_str(), W_OK | X_OK) != 0)
        throw UserError(cannotOpenForWriting(name));
}

void writeSkolemFunctions(Henkinsolver& solver, const Henkinsolver::InputPrefix& input, const RunOptions& options,
                          bool verbose)
{
    Stopwatch watch;
    watch.start();
    if (verbose) std::cout << "Computing Skolem functions ... " << std::flush;
    const std::vector<pravix::EdgeRef> functions = solver.computeSkolemFunctions(input);
    if (verbose)
        std::cout << "finished." << std::endl
                  << "Writing Skolem functions to file " << options.skolem_file << " ... " << std::flush;

    std::ofstream out(options.skolem_file, std::ios::binary | std::ios::trunc);
    if (!out) {
        // The line break ends the unfinished status line.
        std::cout.flush();
        if (verbose) std::cerr << '\n';
        fatalError(cannotOpenForWriting(options.skolem_file));
    }
    std::vector<std::string> names;
    names.reserve(functions.size());
    for (std::size_t i = 0; i < functions.size(); ++i) names.push_back("o_" + std::to_string(i));
    bool written = solver.aigManager().exportAIGER(out, functions, names, false);
    out << "c\nSkolem functions for " << options.input_file << '\n';
    out.close();
    // A full disk shows only when the buffer is written out.
    written = written && out;
    if (!written) throw UserError("Could not write the Skolem functions to " + options.skolem_file);

    if (!options.abc.empty()) runAbc(options.abc, options.skolem_file);
    watch.stop();
    if (verbose)
        std::cout << "finished." << std::endl
                  << "Time for computing Skolem functions: " << seconds(watch.read()) << std::endl;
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
        if (options.skolem_given) {
            // Refused before any work, which may take hours and ends in a
            // verdict that no error may follow.
            if (!options.abc.empty()) checkAbcRun(options.abc, options.skolem_file);
            checkCreatable(options.skolem_file);
        }
        checkDistinctFiles(options);

        readDQBFFile(solver, options.input_file);
        const Henkinsolver::InputPrefix input_prefix =
            options.skolem_given ? solver.inputPrefix() : Henkinsolver::InputPrefix();
        if (verbose) {
            std::cout << "[PARSER] Number of universal variables: " << solver.getNumUnivVars() << '\n'
                      << "[PARSER] Number of existential variables: " << solver.getNumExistentials() << '\n'
                      << "[PARSER] Number of clauses: " << solver.getNumClauses() << "\n\n";
            std::cout.flush();
        }

        Henkinsolver::SatValue result = Henkinsolver::UNKNOWN;
        if (options.preprocess) {
            result = solver.preprocess();
            if (verbose) {
                std::cout << "DQBF problem with " << solver.getNumExistentials() << " existential and "
                          << solver.getNumUnivVars() << " universal variables, ";
                if (solver.isAIGValid())
                    std::cout << solver.getNumAIGNodes() << " AIG nodes ";
                else
                    std::cout << solver.getNumClauses() << " clauses ";
                std::cout << "and " << solver.getNumDependencies() << " dependencies remains to be solved." << '\n'
                          << "Time for preprocessing " << seconds(solver.getPreprocessingTime()) << std::endl;
            }
        }

        if (!options.outfile.empty()) writePreprocessedFormula(solver, options);

        if (result == Henkinsolver::UNKNOWN && solver.isQBF()) {
            if (verbose) std::cout << "Formula is a QBF. Using a QBF solver to solve it." << std::endl;
            result = Henkinsolver::QBF;
        }

        if (options.filter) {
            if (options.fast_refutation != 0 && result == Henkinsolver::UNKNOWN)
                result = solver.fastRefutation(options.fast_refutation);
            if (options.fast_verification && result == Henkinsolver::UNKNOWN) result = solver.fastVerification();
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
        // Flushed at once: the certificate comes after it, and a limit reached
        // while it is computed ends the process without flushing its buffers.
        std::cout << (verbose ? "[RESULT] " : "") << verdict << std::endl;

        if (result == Henkinsolver::SAT && options.skolem_given)
            writeSkolemFunctions(solver, input_prefix, options, verbose);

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
    endProcessWhenOutOfMemory();
    installTerminationHandlers();
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        fatalError("Out of memory.");
    } catch (...) {
        fatalError("Unexpected internal error.");
    }
}
