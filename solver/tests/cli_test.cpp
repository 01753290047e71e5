// What users see of the program: usage, output forms, option errors, the
// configuration, the time limit and the output file.
#include "run_corvel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Variable 3 depends only on 1 and variable 4 only on 2, so no linear prefix states these
// dependencies; the tests expect SAT, with status 10.
const std::string kDqbf = "p cnf 4 2\na 1 2 0\nd 3 1 0\nd 4 2 0\n-1 3 4 0\n2 -4 0\n";  // not a QBF; SAT
// Universal 1 false leaves (2 | 3) and (-2 | -3). Variable 2 is chosen without seeing 3, and each
// value of 2 loses for one value of 3, so the formula is UNSAT.
const std::string kQbf = "p cnf 3 2\na 1 0\ne 2 0\na 3 0\n1 2 3 0\n-2 -3 0\n";  // UNSAT
// No clause at all: true for every prefix.
const std::string kNoClauses = "p cnf 2 0\na 1 0\ne 2 0\n";
// No header, and a lone "0" is an empty clause, so the formula is false whatever the prefix.
const std::string kEmptyClause = "a 1 0\ne 2 0\n1 2 0\n0\n";

// Keeps the lines of the configuration block in their order, so tests compare that block and
// nothing else.
std::vector<std::string> configLines(const std::string& out)
{
    std::vector<std::string> result;
    for (const auto& line : splitLines(out))
        if (line.rfind("[CONFIG] ", 0) == 0) result.push_back(line);
    return result;
}

// Builds the long clauses of the cases. For example, repeated("1 2 ", 2) is "1 2 1 2 ".
std::string repeated(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

// Verdict, then "Total time", "Total memory consumption" and an empty line.
void expectQuietStandardOutput(const RunResult& run, const std::string& verdict)
{
    // Group 1 is everything before the totals, that is the verdict line. Times have three
    // decimals, memory has two, and the output ends with one empty line.
    static const std::regex shape(
        "(.*)\nTotal time [0-9]+\\.[0-9]{3} s\nTotal memory consumption [0-9]+\\.[0-9]{2} MB\n\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(run.out, match, shape)) << run.out;
    EXPECT_EQ(match[1], verdict);
}

// The same, with nothing on standard error.
void expectQuietOutput(const RunResult& run, const std::string& verdict)
{
    expectQuietStandardOutput(run, verdict);
    EXPECT_EQ(run.err, "");
}

TEST(Usage, NoArgumentPrintsBannerAndUsage)
{
    // With no arguments at all, the usage is shown with status 0 and nothing on standard error.
    const RunResult run = runCorvel({});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const auto lines = splitLines(run.out);
    ASSERT_GE(lines.size(), 6u);
    // Matches the build date and time in the form of the preprocessor's date and time macros: a
    // day below 10 is padded with a blank.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(
        "This is Corvel, compiled on [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} at [0-9]{2}:[0-9]{2}:[0-9]{2}")))
        << lines[0];
    EXPECT_EQ(lines[1], "");
    // Expected verbatim, so these tests assume a debug build.
    EXPECT_EQ(lines[2], "[WARNING] Corvel is running in debug mode!");
    EXPECT_EQ(lines[3], "Call with");
    EXPECT_EQ(lines[4], "  " + corvelPath() + " [options] <input file>");
    EXPECT_EQ(lines[5], "");
    for (const char* group : {"General options:", "Preprocessor options:", "Filter options:", "Core options:"})
        EXPECT_NE(run.out.find(group), std::string::npos) << group;
    EXPECT_NE(run.out.find("--quantorder arg (=4)"), std::string::npos);
    EXPECT_NE(run.out.find("Sets the elimination method"), std::string::npos);
    // Hidden options must not appear in the usage text.
    EXPECT_EQ(run.out.find("Invisible"), std::string::npos);
    EXPECT_EQ(run.out.find("--file"), std::string::npos);
}

// The whole usage text as the option library lays it out, byte for byte.
// Where the library wraps a help text, the line keeps its trailing blank.
const char* const kUsageBefore = R"(
General options:
  -h [ --help ]         Show available options
  -c [ --config ] arg   Configuration file
  -q [ --quiet ]        Suppress all status outputs
  --outfile arg         Write formula into file after preprocessing
  --timeout arg         Set time limit in seconds (0 = none)

Preprocessor options:
  --preprocess arg (=1)               Enable/disable the preprocessor
  --cnf arg (=0)                      Do CNF-based preprocessing
  --bce arg                           Use blocked clause elimination during 
                                      preprocessing
  --hidden arg                        Add hidden literals before BCE
  --covered arg                       Add covered literals before BCE
  --ic arg                            Eliminate implication chains
  --resolution arg                    Eliminate variables by resolution
  --univ_expand arg                   Eliminate variables by universal 
                                      expansion
  --gate arg                          Use gate detection
  --no-deps                           Do not modify dependencies in the 
                                      preprocessor
  --dependency-scheme arg (=0)        Set a specific dependency scheme
  --dependency-scheme-option arg (=0) Set a specific dependency scheme option

Filter options:
  --filter arg (=1)       Use SAT/UNSAT filter
  --fast-refutation arg   Use fast refutation check with given value of k 
                          (0=off)
  --fast-verification arg Use fast verification check

Core options:
  --solve arg (=1)                      Solve the formula
  --unitpure arg                        Use unit/pure detection
  --puresyntactic arg                   Use syntactic checks for unit and pure 
                                        literals
  --force-external-qbf                  Solve all QBF subproblems using 
                                        external QBF solver
  --external-qbf arg                    Solve QBF subproblems using an external
                                        solver
  --quantorder arg (=4)                 Set a specific quantification order 
                                        heuristic
  --writeqbf                            Write the resulting QBF formula to a 
                                        file
  --elim arg                            Sets the elimination method 
                                        (var|deplp|depcost|depexact)
)";

// The shipped script of the checkout: its path is the one default that
// depends on where the program lives.
const char* const kUsageAfter = R"(                                        Path to the script for dependency 
                                        elimination
  --skolem arg                          Compute Skolem functions and store them
                                        in the given file
  --skolem-interpol arg                 Optimize Skolem functions using 
                                        interpolation
  --skolem-factor arg                   Optimize Skolem functions by factoring
  --abc arg                             Use ABC for Skolem function 
                                        minimization

)";

TEST(Usage, TextIsExactlyTheGroupsInTheirOrder)
{
    // --quiet drops the banner and the warning, so the text starts at "Call with".
    const RunResult run = runCorvel({"--help", "--quiet"});
    EXPECT_EQ(run.status, 0);
    // Two folders above the binary is the root that the default script path is built from.
    const std::string checkout = std::filesystem::path(corvelPath()).parent_path().parent_path().string();
    // The --depelimscript line is spliced between the two fixed parts because its default carries
    // that root.
    EXPECT_EQ(run.out, "Call with\n  " + corvelPath() + " [options] <input file>\n" + kUsageBefore +
                           "  --depelimscript arg (=" + checkout + "/tools/dep-elim.py)\n" + kUsageAfter);
}

TEST(Usage, HelpWinsOverEverythingElse)
{
    TempDir dir;
    // A formula and an invalid --quantorder are both present, yet -h still prints the no-argument
    // text and status 0, so help comes before any value check.
    const RunResult loud = runCorvel({"--quantorder", "9", "-h", dir.write("f", kDqbf)});
    EXPECT_EQ(loud.status, 0);
    EXPECT_EQ(loud.out, runCorvel({}).out);
    const RunResult quiet = runCorvel({"--help", "-q"});
    EXPECT_EQ(quiet.status, 0);
    // rfind at position 0 tests a prefix: a result of 0 means the output begins with "Call with".
    EXPECT_EQ(quiet.out.rfind("Call with\n", 0), 0u) << "no banner under --quiet";
}

TEST(Output, QuietPrintsOnlyTheVerdictAndTotals)
{
    TempDir dir;
    // Each case gives a formula, its exit status (10 for SAT, 20 for UNSAT) and its verdict. In
    // the last case, each repeated clause (1 | 2 | -1) is a tautology, and the units -2 and 3 are
    // satisfiable, so the result is SAT.
    const struct {
        std::string formula;
        int status;
        const char* verdict;
    } cases[] = {
        {kNoClauses, 10, "SAT"},
        {kEmptyClause, 20, "UNSAT"},
        {kDqbf, 10, "SAT"},
        {kQbf, 20, "UNSAT"},
        {"1 -2 0\n0\n", 20, "UNSAT"},  // no header, no prefix
        // A clause over several lines, also with CRLF line ends.
        {"p cnf 2 1\na 1 0\ne 2 0\n1 2\n0\n", 10, "SAT"},
        {"p cnf 2 1\r\na 1 0\r\ne 2 0\r\n-1\r\n2 0\r\n", 10, "SAT"},
        // Long clauses with repeated literals: (1 | 2) and a tautology,
        // against the units -2 and 3 and the clause (-1 | -3 | 2).
        {"p cnf 3 5\na 1 0\ne 2 3 0\n" + repeated("1 2 ", 200000) + "0\n" + repeated("-3 3 1 ", 200000) +
             "0\n-2 0\n3 0\n-1 -3 2 0\n",
         20, "UNSAT"},
        {"p cnf 3 3\na 1 0\ne 2 3 0\n" + repeated("1 2 -1 ", 200000) + "0\n-2 0\n3 0\n", 10, "SAT"},
    };
    // --cnf 1 adds the techniques whose notices a quiet run keeps off
    // standard output.
    for (const auto& c : cases)
        for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--cnf", "1"}}) {
            // Every case runs quiet, once plain and once with --cnf 1, and the formula is
            // rewritten under the same name each time.
            std::vector<std::string> args = options;
            args.insert(args.begin(), "-q");
            args.push_back(dir.write("f.dqdimacs", c.formula));
            const RunResult run = runCorvel(args);
            EXPECT_EQ(run.status, c.status) << c.formula;
            expectQuietStandardOutput(run, c.verdict);
            // Standard error may hold only the shiftable-variables notice, and only under --cnf 1;
            // any line at all in a plain run fails.
            for (const std::string& line : splitLines(run.err))
                EXPECT_TRUE(!options.empty() && std::regex_match(line, std::regex("[0-9]+ shiftable variables found.")))
                    << line;
        }
}

TEST(Output, VerboseRunShowsPhasesAndStatistics)
{
    TempDir dir;
    // Preprocessing is off, so the counts and the QBF messages come from the formula as read:
    // universals 1 and 3, existential 2.
    const RunResult run = runCorvel({"--preprocess", "0", dir.write("f.dqdimacs", kQbf)});
    EXPECT_EQ(run.status, 20);
    EXPECT_EQ(run.err, "");
    for (const char* line : {"[PARSER] Number of universal variables: 2\n",
                             "[PARSER] Number of existential variables: 1\n",
                             "[PARSER] Number of clauses: 2\n\n",
                             "Formula is a QBF. Using a QBF solver to solve it.\n",
                             "Formula is now a QBF with 1 existential and 2 universal variables. "
                             "Calling a QBF solver to solve it.\n",
                             "[CORE] Number of done_all_quant 0\n", "[CORE] Number of irrelevant ",
                             "\n[RESULT] UNSAT\nTotal time "})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin\n" << run.out;
    // The memory line of the core has two decimals and is followed by an empty line.
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\\[CORE\\] Memory consumption [0-9]+\\.[0-9]{2} MB\n\n")));
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\nTime for solving [0-9]+\\.[0-9]{3} s\n")));
}

TEST(Output, EliminationReportsTheOrderAndItsSteps)
{
    TempDir dir;
    // e3 = u1 and e4 = u2: a cycle that no unit or pure variable removes.
    // Preprocessing would replace both by their universals.
    const RunResult run = runCorvel({"--preprocess", "0", dir.write("f.dqdimacs", "p cnf 4 4\na 1 2 0\nd 3 1 0\nd 4 2 0\n"
                                                                                  "-1 3 0\n1 -3 0\n-2 4 0\n2 -4 0\n")});
    // Both equivalences can be met by copying the universals, so the run is SAT with status 10.
    EXPECT_EQ(run.status, 10);
    // The default order 4 is reported under its class name here, and as CYCLE_ELIM_EXACT in the
    // configuration block.
    for (const char* line : {"DQBF problem with 2 existential and 2 universal variables, ",
                             "Heuristic for quantification order: CycleRemoverQBFVariableSelectionExact\n",
                             "Need to eliminate 1 variables on 1 cycles: ", "Eliminated universal variable ",
                             "Formula is now a QBF with ", "\n[RESULT] SAT\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin\n" << run.out;
}

TEST(Output, SolveOffLeavesEvenAQBFUnknown)
{
    TempDir dir;
    for (const std::string& formula : {kQbf, kDqbf, kNoClauses}) {
        // --solve 0 skips deciding: status 0 and UNKNOWN, even for the UNSAT QBF and the
        // clause-free formula.
        const RunResult run = runCorvel({"-q", "--preprocess", "0", "--solve", "0", dir.write("f", formula)});
        EXPECT_EQ(run.status, 0);
        expectQuietOutput(run, "UNKNOWN");
    }
}

// An error found before solving: the arguments ("{f}" is the input formula,
// "{d}" the test's directory) and the one line it prints, exactly, or as a
// prefix when it ends in "...".
struct EarlyError {
    std::vector<std::string> args;
    std::string line;
};

// Replaces every occurrence of both placeholders. For example, "{d}/s.aig" with the directory
// /tmp/x becomes "/tmp/x/s.aig".
std::string expand(std::string text, const std::string& formula, const std::string& dir)
{
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{f}", formula}, {"{d}", dir}})
        for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
    return text;
}

// The entries below a directory, links not followed, each with its size.
std::vector<std::string> listing(const std::string& dir)
{
    std::vector<std::string> entries;
    // Links are listed without a size: is_regular_file follows them, and file_size on a dangling
    // one would throw.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        const bool regular = entry.is_regular_file() && !entry.is_symlink();
        entries.push_back(entry.path().string() + (regular ? " " + std::to_string(entry.file_size()) : ""));
    }
    // Iteration order is unspecified, so the entries are sorted to make two listings comparable.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Every run that ends with 255 before solving prints exactly one "[ERROR]"
// line, on standard error, and nothing of it on standard output, quiet or
// not; the input formula is never touched, even when an output file is the
// input under another name.
TEST(EarlyErrors, OneLineOnStandardErrorAndTheInputUntouched)
{
    TempDir dir;
    const std::string formula = dir.write("f.dqdimacs", kDqbf);
    // A failing ASSERT inside the lambda returns only from the lambda; the failure is still
    // recorded for the test.
    const auto link = [&dir](const std::string& target, const std::string& name) {
        ASSERT_EQ(::symlink(target.c_str(), (dir.path() + "/" + name).c_str()), 0) << name;
    };
    link(formula, "link.dqdimacs");
    // A hard link is the same file under another name, with no link to resolve.
    ASSERT_EQ(::link(formula.c_str(), (dir.path() + "/hard.dqdimacs").c_str()), 0);
    // Links whose targets do not exist yet: a writer creates the target.
    link("pre1.dqdimacs", "cert1.aig");
    link("cert2.aig", "pre2.dqdimacs");
    link("missing3", "pre3.dqdimacs");
    link("missing3", "cert3.aig");
    std::filesystem::create_directory(dir.path() + "/sub");
    // cert4.aig leads to sub/mid, which is read relative to sub, so "../pre4.dqdimacs" reaches the
    // test folder's pre4.dqdimacs.
    link("sub/mid", "cert4.aig");
    link("../pre4.dqdimacs", "sub/mid");
    // "maybe" is no flag value, so reading this file fails.
    dir.write("bad-flag.cfg", "quiet=maybe\n");
    dir.write("malformed.dqdimacs", "p cnf 2 1\na 1 0\ne 2 0\n1 x 0\n");
    const std::string elim = "[ERROR] Invalid elimination method. Use 'var' or 'depexact' or 'deplp' or 'depcost'.";
    const std::string skolem_deps = "[ERROR] Skolem functions and adding dependencies is incompatible.";
    // Lines ending in "..." fix only the start, because the rest is worded by the option library
    // or the system.
    const EarlyError cases[] = {
        // Option values, and of several bad values the first in the order
        // of checking.
        {{"--elim", "vars", "{f}"}, elim},
        {{"--quantorder", "5", "{f}"}, "[ERROR] Invalid variable order!"},
        {{"--dependency-scheme", "10", "{f}"}, "[ERROR] Invalid dependency scheme!"},
        {{"--dependency-scheme-option", "4", "{f}"}, "[ERROR] Invalid dependency scheme option!"},
        {{"--dependency-scheme", "12", "--quantorder", "7", "--elim", "x", "{f}"}, elim},
        {{"--dependency-scheme", "12", "--quantorder", "7", "{f}"}, "[ERROR] Invalid variable order!"},
        // Errors of the option parser itself.
        {{"--no-such-option", "{f}"}, "[ERROR] Invalid command line: unrecognised option '--no-such-option'"},
        {{"--timeout=-1", "{f}"}, "[ERROR] Invalid command line: ..."},
        {{"--timeout", "4294967296", "{f}"}, "[ERROR] Invalid command line: ..."},
        {{"--quantorder", "two", "{f}"}, "[ERROR] Invalid command line: ..."},
        {{"--preprocess", "maybe", "{f}"}, "[ERROR] Invalid command line: ..."},
        {{"--quiet=1", "{f}"}, "[ERROR] Invalid command line: ..."},
        {{"--timeout", "3", "--timeout", "4", "{f}"}, "[ERROR] Invalid command line: ..."},
        {{"{f}", "second.dqdimacs"}, "[ERROR] Invalid command line: too many positional options ..."},
        {{"{f}", "--solve"}, "[ERROR] Invalid command line: the required argument for option '--solve' is missing"},
        // Options that do not go together.
        {{"--dependency-scheme-option", "2", "--skolem", "{d}/s.aig", "{f}"}, skolem_deps},
        {{"--dependency-scheme-option=3", "--skolem={d}/s.aig", "{f}"}, skolem_deps},
        {{"--outfile", "{d}/o.dqdimacs", "{f}"}, "[ERROR] Gate detection conflicts with writing a CNF"},
        {{"--cnf", "1", "--skolem", "{d}/s.aig", "{f}"},
         "[ERROR] Blocked clause elimination not (yet) supported during Skolem function computation!"},
        // The configuration file.
        {{"-c", "/no/such/corvel.cfg", "{f}"}, "[ERROR] Could not open configuration file '/no/such/corvel.cfg'!"},
        {{"--config", "/", "{f}"}, "[ERROR] Could not open configuration file '/'!"},
        // It opens, but reading it fails.
        {{"-c", "/proc/self/mem", "{f}"}, "[ERROR] Could not read configuration file '/proc/self/mem'!"},
        {{"-c", "{d}/bad-flag.cfg", "{f}"},
         "[ERROR] Invalid configuration file '{d}/bad-flag.cfg': the flag 'quiet' takes 1, true, yes, on, 0, false, "
         "no, off or nothing, not 'maybe'"},
        // The input.
        {{"{d}/none.dqdimacs"}, "[ERROR] Could not open input file '{d}/none.dqdimacs'!"},
        {{"{d}/malformed.dqdimacs"}, "[ERROR] Line 4 of the input: ..."},
        // Files to be written, and the ABC command.
        {{"--skolem", "{d}/no/s.aig", "{f}"}, "[ERROR] Could not open file {d}/no/s.aig for writing!"},
        {{"--skolem", "{d}", "{f}"}, "[ERROR] Could not open file {d} for writing!"},
        {{"--skolem", "", "{f}"}, "[ERROR] The Skolem file name is empty"},
        {{"--skolem", "{d}/s.aig", "--abc", "{d}/no-abc", "{f}"}, "[ERROR] Could not run the ABC command '{d}/no-abc': ..."},
        {{"--gate", "0", "--outfile", "{d}/no/o.dqdimacs", "{f}"}, "[ERROR] Could not write to output stream!"},
        // A file to be written that is the input, under any name, or that is
        // the other file to be written.
        {{"--skolem", "{f}", "{f}"}, "[ERROR] The Skolem file '{f}' is the input file '{f}'"},
        {{"--skolem", "{d}/link.dqdimacs", "{f}"},
         "[ERROR] The Skolem file '{d}/link.dqdimacs' is the input file '{f}'"},
        {{"--skolem", "{d}/hard.dqdimacs", "{d}/link.dqdimacs"},
         "[ERROR] The Skolem file '{d}/hard.dqdimacs' is the input file '{d}/link.dqdimacs'"},
        {{"--gate", "0", "--outfile", "{f}", "{f}"}, "[ERROR] The output file '{f}' is the input file '{f}'"},
        {{"--gate", "0", "--outfile", "{d}/./link.dqdimacs", "{f}"},
         "[ERROR] The output file '{d}/./link.dqdimacs' is the input file '{f}'"},
        // With gate detection on, the clash is found before the conflict.
        {{"--outfile", "{d}/link.dqdimacs", "{f}"},
         "[ERROR] The output file '{d}/link.dqdimacs' is the input file '{f}'"},
        {{"--gate", "0", "--outfile", "{d}/new.dqdimacs", "--skolem", "{d}/./new.dqdimacs", "{f}"},
         "[ERROR] The Skolem file '{d}/./new.dqdimacs' is the output file '{d}/new.dqdimacs'"},
        {{"--gate", "0", "--outfile", "auto", "--skolem", "{d}/f_pre.dqdimacs", "{f}"},
         "[ERROR] The Skolem file '{d}/f_pre.dqdimacs' is the output file '{d}/f_pre.dqdimacs'"},
        // The two meet through links whose target does not exist yet: either
        // name a link to the other, both links to one target, a chain of
        // links read relative to the folder of each.
        {{"--gate", "0", "--outfile", "{d}/pre1.dqdimacs", "--skolem", "{d}/cert1.aig", "{f}"},
         "[ERROR] The Skolem file '{d}/cert1.aig' is the output file '{d}/pre1.dqdimacs'"},
        {{"--gate", "0", "--outfile", "{d}/pre2.dqdimacs", "--skolem", "{d}/cert2.aig", "{f}"},
         "[ERROR] The Skolem file '{d}/cert2.aig' is the output file '{d}/pre2.dqdimacs'"},
        {{"--gate", "0", "--outfile", "{d}/pre3.dqdimacs", "--skolem", "{d}/cert3.aig", "{f}"},
         "[ERROR] The Skolem file '{d}/cert3.aig' is the output file '{d}/pre3.dqdimacs'"},
        {{"--gate", "0", "--outfile", "{d}/pre4.dqdimacs", "--skolem", "{d}/cert4.aig", "{f}"},
         "[ERROR] The Skolem file '{d}/cert4.aig' is the output file '{d}/pre4.dqdimacs'"},
    };
    // Nothing is written: not even through a link.
    const std::vector<std::string> before = listing(dir.path());
    // Placeholders are expanded in both the arguments and the expected line, with the same formula
    // and folder.
    for (const auto& c : cases) {
        std::vector<std::string> args;
        for (const std::string& arg : c.args) args.push_back(expand(arg, formula, dir.path()));
        const std::string line = expand(c.line, formula, dir.path());
        for (const bool quiet : {true, false}) {
            std::vector<std::string> run_args = args;
            if (quiet) run_args.insert(run_args.begin(), "-q");
            const RunResult run = runCorvel(run_args);
            EXPECT_EQ(run.status, 255) << line;
            // A loud run may print the banner and the configuration, but never the error on
            // standard output.
            EXPECT_EQ(run.out.find("[ERROR]"), std::string::npos) << line << "\n" << run.out;
            if (quiet) {
                EXPECT_EQ(run.out, "") << line;
            }
            const auto lines = splitLines(run.err);
            // Any count other than one ends the whole test here, not only this case.
            ASSERT_EQ(lines.size(), 1u) << line << "\n" << run.err;
            // For example, "[ERROR] Invalid command line: ..." accepts "[ERROR] Invalid command
            // line: " followed by anything.
            const bool prefix = line.size() > 3 && line.compare(line.size() - 3, 3, "...") == 0;
            if (prefix)
                EXPECT_EQ(lines[0].rfind(line.substr(0, line.size() - 3), 0), 0u) << lines[0];
            else
                EXPECT_EQ(lines[0], line);
            // The input keeps its text, and the sorted listing with sizes is unchanged, so nothing
            // was created, truncated or written through a link.
            EXPECT_EQ(readFile(formula), kDqbf) << line;
            EXPECT_EQ(listing(dir.path()), before) << line;
        }
    }
}

TEST(Options, SkolemWithRemovingSchemeOptionIsAccepted)
{
    TempDir dir;
    // Scheme option 1 is accepted with --skolem, unlike options 2 and 3 in the early errors.
    const RunResult run =
        runCorvel({"-q", "--dependency-scheme-option", "1", "--skolem", dir.path() + "/s.aig", dir.write("f", kDqbf)});
    EXPECT_EQ(run.status, 10) << run.out << run.err;
}

// The block a run with no options prints, in order; configWith adds the Benchmark line in front.
const std::vector<std::string> kDefaultConfig = {
    "[CONFIG] Time limit (0 = none): 0",
    "[CONFIG] Preprocessing: yes",
    "[CONFIG] Filtering: yes",
    "[CONFIG] Solving: yes",
    "[CONFIG] Blocked clause elimination: no",
    "[CONFIG] Add covered literals: yes",
    "[CONFIG] Add hidden literals: yes",
    "[CONFIG] Detect implication chains: yes",
    "[CONFIG] Apply resolution: no",
    "[CONFIG] Gate detection: yes",
    "[CONFIG] Universal expansion: no",
    "[CONFIG] Fast verification: no",
    "[CONFIG] Fast refutation (0 = off): 1",
    "[CONFIG] Unit/pure detection in the core: yes",
    "[CONFIG] Unit/pure detection syntactically: yes",
    "[CONFIG] Quantification order: CYCLE_ELIM_EXACT",
    "[CONFIG] Elimination method: VAR_NUM",
    "[CONFIG] Use external QBF solver: no",
    "[CONFIG] External QBF command: (none)",
    "[CONFIG] Dependency scheme: TRIVIAL",
    "[CONFIG] Dependency scheme option: DO_NOTHING",
    "[CONFIG] Skolem functions: no",
    "[CONFIG] Use interpolation to optimize Skolem functions: yes",
    "[CONFIG] Skolem file: (none)",
};

// The block with some lines replaced, looked up by their text before ": ".
std::vector<std::string> configWith(const std::string& benchmark, const std::vector<std::string>& changes)
{
    std::vector<std::string> lines = kDefaultConfig;
    for (const auto& change : changes) {
        // The key runs through the last ": ". For example, "[CONFIG] Gate detection: no" gives
        // "[CONFIG] Gate detection: ".
        const std::string key = change.substr(0, change.rfind(": ") + 2);
        bool found = false;
        for (auto& line : lines)
            if (line.rfind(key, 0) == 0) {
                line = change;
                found = true;
            }
        // A change that matches no default line fails, so a misspelled expectation cannot pass
        // unnoticed.
        EXPECT_TRUE(found) << change;
    }
    lines.insert(lines.begin(), "[CONFIG] Benchmark: " + benchmark);
    return lines;
}

TEST(Config, DefaultBlockFollowsTheBannerAndPrecedesTheParser)
{
    TempDir dir;
    const std::string formula = dir.write("f.dqdimacs", kDqbf);
    const RunResult run = runCorvel({formula});
    EXPECT_EQ(run.status, 10);
    EXPECT_EQ(configLines(run.out), configWith(formula, {}));
    const auto lines = splitLines(run.out);
    ASSERT_GT(lines.size(), 29u);
    EXPECT_EQ(lines[3], "[CONFIG] Benchmark: " + formula);
    EXPECT_EQ(lines[27], "[CONFIG] Skolem file: (none)");
    EXPECT_EQ(lines[28], "");
    EXPECT_EQ(lines[29].rfind("[PARSER] ", 0), 0u);
}

TEST(Config, OptionValuesShowInTheBlock)
{
    TempDir dir;
    const std::string formula = dir.write("f.dqdimacs", kDqbf);
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> changes;
    } cases[] = {
        {{"--cnf", "1"},
         {"[CONFIG] Blocked clause elimination: yes", "[CONFIG] Apply resolution: yes", "[CONFIG] Gate detection: no"}},
        {{"--cnf", "1", "--gate", "1", "--hidden", "no"},
         {"[CONFIG] Blocked clause elimination: yes", "[CONFIG] Apply resolution: yes",
          "[CONFIG] Add hidden literals: no"}},
        {{"--quantorder", "0"}, {"[CONFIG] Quantification order: SORT_BY_DEP_LIST"}},
        {{"--quantorder", "1"}, {"[CONFIG] Quantification order: RANDOM"}},
        {{"--quantorder", "2"}, {"[CONFIG] Quantification order: CYCLE_ELIM_HEUR"}},
        {{"--quantorder", "3"}, {"[CONFIG] Quantification order: NAIVE"}},
        {{"--elim", "depexact"}, {"[CONFIG] Elimination method: DEP_EXACT"}},
        {{"--elim", "deplp"}, {"[CONFIG] Elimination method: DEP_LP"}},
        {{"--elim", "depcost"}, {"[CONFIG] Elimination method: DEP_COST"}},
        {{"--dependency-scheme", "9", "--dependency-scheme-option", "3"},
         {"[CONFIG] Dependency scheme: GATE", "[CONFIG] Dependency scheme option: DONT_CARE"}},
        {{"--force-external-qbf", "--external-qbf", "qbfsolver %f"},
         {"[CONFIG] Use external QBF solver: yes", "[CONFIG] External QBF command: qbfsolver %f"}},
        {{"--skolem", "out.aig", "--skolem-interpol", "false"},
         {"[CONFIG] Skolem functions: yes", "[CONFIG] Skolem file: out.aig",
          "[CONFIG] Use interpolation to optimize Skolem functions: no"}},
        {{"--preprocess", "off", "--filter", "0", "--fast-refutation", "3", "--fast-verification", "on",
          "--unitpure", "0", "--puresyntactic", "0", "--univ_expand", "1", "--timeout", "100", "--bce", "1",
          "--writeqbf", "--no-deps", "--abc", "abc"},
         {"[CONFIG] Preprocessing: no", "[CONFIG] Filtering: no", "[CONFIG] Fast refutation (0 = off): 3",
          "[CONFIG] Fast verification: yes", "[CONFIG] Unit/pure detection in the core: no",
          "[CONFIG] Unit/pure detection syntactically: no", "[CONFIG] Universal expansion: yes",
          "[CONFIG] Time limit (0 = none): 100", "[CONFIG] Blocked clause elimination: yes"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back(formula);
        // In the temporary directory: the Skolem case writes out.aig.
        const RunResult run = runCorvel(args, dir.path());
        // Preprocessing decides the formula before any back end is needed.
        EXPECT_EQ(run.status, 10) << run.err;
        EXPECT_EQ(configLines(run.out), configWith(formula, c.changes)) << c.args[0];
    }
}

TEST(Config, FileValuesYieldToTheCommandLineAndReplaceDefaults)
{
    TempDir dir;
    const std::string formula = dir.write("f.dqdimacs", kDqbf);
    const std::string config = dir.write("corvel.cfg",
                                         "# site configuration\n"
                                         "quantorder=0\n"
                                         "preprocess=0\n"
                                         "elim=deplp\n"
                                         "gate=0\n"
                                         "not-an-option=17\n"
                                         "file=" + formula + "\n");
    // No input on the command line: the file's "file=" key supplies it. The file's quantorder 0
    // yields to the 3 given here, while its other keys replace the defaults.
    const RunResult run = runCorvel({"--quantorder", "3", "-c", config});
    EXPECT_EQ(run.status, 10) << run.err;
    EXPECT_EQ(configLines(run.out),
              configWith(formula, {"[CONFIG] Quantification order: NAIVE", "[CONFIG] Preprocessing: no",
                                   "[CONFIG] Elimination method: DEP_LP", "[CONFIG] Gate detection: no"}));

    // The input file on the command line wins over the file's.
    const std::string other = dir.write("g.dqdimacs", kNoClauses);
    // The command line names g.dqdimacs as well as the file's input; the run must still succeed.
    const RunResult second = runCorvel({"-q", "--config", config, other});
    EXPECT_EQ(second.status, 10);

    // Keys that do nothing in the file are named, one warning each; a
    // "help" key does not print the usage.
    EXPECT_EQ(run.err, "[WARNING] Unknown key 'not-an-option' in configuration file '" + config + "' is ignored\n");
    const std::string typo = dir.write("typo.cfg", "timout=1\nhelp=1\nquantorder=3\n");
    const RunResult warned = runCorvel({"-q", "-c", typo, formula});
    EXPECT_EQ(warned.status, 10);
    EXPECT_EQ(warned.err, "[WARNING] Unknown key 'timout' in configuration file '" + typo +
                              "' is ignored\n[WARNING] Key 'help' in configuration file '" + typo +
                              "' is ignored: it works only on the command line\n");
    // Standard error was checked just above, so it is emptied to reuse the quiet-output check.
    expectQuietOutput(RunResult{warned.status, warned.out, ""}, "SAT");

    // A bad value in the file is an error like one on the command line.
    const std::string bad = dir.write("bad.cfg", "quantorder=x\n");
    const RunResult broken = runCorvel({"-q", "-c", bad, formula});
    EXPECT_EQ(broken.status, 255);
    EXPECT_EQ(broken.err.rfind("[ERROR] Invalid configuration file '" + bad + "': ", 0), 0u) << broken.err;
    EXPECT_EQ(splitLines(broken.err).size(), 1u);
}

// A flag key in a configuration file gives the flag for a true value and
// leaves it off for a false one; any other value is an error.
TEST(Config, FlagKeysTakeABooleanValue)
{
    TempDir dir;
    const std::string formula = dir.write("f.dqdimacs", kDqbf);
    const struct {
        const char* value;
        bool on;
    } values[] = {{"1", true},  {"true", true},   {"yes", true}, {"on", true},   {"", true},     {"TRUE", true},
                  {"0", false}, {"false", false}, {"no", false}, {"off", false}, {"Off", false}};
    for (const auto& v : values) {
        const std::string config = dir.write("flags.cfg", std::string("quiet=") + v.value + "\n");
        const RunResult quiet = runCorvel({"-c", config, formula});
        EXPECT_EQ(quiet.status, 10) << v.value << quiet.err;
        // quiet on removes the banner from the start of the output.
        EXPECT_EQ(quiet.out.rfind("This is Corvel", 0) != 0, v.on) << "quiet=" << v.value;

        // Three flags are set at once; only the external QBF one shows in the block, so only it is
        // checked.
        const std::string external = dir.write("flags.cfg", std::string("force-external-qbf=") + v.value +
                                                                "\nno-deps=" + v.value + "\nwriteqbf=" + v.value + "\n");
        const RunResult run = runCorvel({"-c", external, formula});
        EXPECT_EQ(run.status, 10) << v.value << run.err;
        const std::string shown = std::string("[CONFIG] Use external QBF solver: ") + (v.on ? "yes" : "no");
        EXPECT_TRUE(hasLine(run.out, shown)) << "force-external-qbf=" << v.value;
    }
    // A flag key given twice is an error like any key given twice, whatever
    // the two values.
    const std::pair<const char*, const char*> repeats[] = {
        {"quiet=1", "quiet=1"}, {"quiet=1", "quiet=0"}, {"quiet=0", "quiet=1"},
        {"force-external-qbf=1", "force-external-qbf=no"}, {"no-deps=off", "no-deps=false"}};
    for (const auto& [first, second] : repeats) {
        const std::string config = dir.write("twice.cfg", std::string(first) + "\n" + second + "\n");
        const RunResult run = runCorvel({"-c", config, formula});
        // The key is the text before '=', for example "no-deps" from "no-deps=off".
        const std::string key = std::string(first).substr(0, std::string(first).find('='));
        EXPECT_EQ(run.status, 255) << first << ", " << second;
        EXPECT_EQ(run.err, "[ERROR] Invalid configuration file '" + config + "': option '" + key +
                               "' cannot be specified more than once\n");
    }

    // The command line wins: a flag given there stays given.
    const std::string off = dir.write("off.cfg", "quiet=0\n");
    // quiet=0 in the file cannot undo -q on the command line.
    expectQuietOutput(runCorvel({"-q", "-c", off, formula}), "SAT");

    // Values that are neither true nor false, including numbers other than 0 and 1.
    for (const char* value : {"2", "maybe", "yes please", "-1"}) {
        const std::string config = dir.write("bad.cfg", std::string("no-deps=") + value + "\n");
        const RunResult run = runCorvel({"-q", "-c", config, formula});
        EXPECT_EQ(run.status, 255) << value;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "[ERROR] Invalid configuration file '" + config +
                               "': the flag 'no-deps' takes 1, true, yes, on, 0, false, no, off or nothing, not '" +
                               value + "'\n");
    }
}

// Runs corvel on an endless stream of comment lines fed through a pipe, so
// that it stays busy reading until its time limit of the given CPU seconds
// ends it.
RunResult runOnEndlessInput(std::vector<std::string> options, unsigned cpu_seconds)
{
    options.push_back("--timeout");
    options.push_back(std::to_string(cpu_seconds));
    TempDir capture;
    const std::string out_path = capture.path() + "/out";
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
    const std::string program = corvelPath();
    std::vector<std::string> args = options;
    // /dev/stdin is the pipe in the child, so the program keeps reading what the loop below
    // writes.
    args.push_back("/dev/stdin");
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        // Standard output goes to a file, to be read after the child ends; standard error stays
        // inherited.
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(pipe_fds[0], 0);
        dup2(out, 1);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        // The program path is already complete, so execv needs no PATH search.
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(pipe_fds[0]);
    // With SIGPIPE ignored, a write to a pipe whose reader has gone returns EPIPE instead of
    // ending the test.
    const auto old_handler = std::signal(SIGPIPE, SIG_IGN);
    std::string chunk;
    // 4096 lines of 16 bytes: 65536 bytes per write.
    for (int i = 0; i < 4096; ++i) chunk += "c endless input\n";
    // If the time limit never fires, the child is killed after hangGuard's span so that the test
    // cannot hang.
    const auto give_up = std::chrono::steady_clock::now() + hangGuard(cpu_seconds);
    int wstatus = 0;
    for (;;) {
        // Writing fails once the reader has gone away.
        if (write(pipe_fds[1], chunk.data(), chunk.size()) < 0) break;
        if (std::chrono::steady_clock::now() > give_up) {
            kill(child, SIGKILL);
            break;
        }
    }
    close(pipe_fds[1]);
    waitpid(child, &wstatus, 0);
    std::signal(SIGPIPE, old_handler);
    RunResult result;
    // An end by a signal is reported as 128 plus the signal, as shells do; SIGKILL gives 137.
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    result.out = readFile(out_path);
    return result;
}

TEST(TimeLimit, EndsTheRunWithStatus99)
{
    const RunResult quiet = runOnEndlessInput({"--quiet"}, 1);
    EXPECT_EQ(quiet.status, 99);
    // Under --quiet the message is the only output.
    EXPECT_EQ(quiet.out, "TIMEOUT! Aborting the solution process.\n");

    // Everything printed before the limit stays in order before the message.
    const RunResult loud = runOnEndlessInput({}, 1);
    EXPECT_EQ(loud.status, 99);
    EXPECT_NE(loud.out.find("[CONFIG] Time limit (0 = none): 1\n"), std::string::npos);
    // Reading comment lines prints nothing, so the configuration block and its empty line come
    // directly before the message.
    const std::string tail = "[CONFIG] Skolem file: (none)\n\nTIMEOUT! Aborting the solution process.\n";
    ASSERT_GE(loud.out.size(), tail.size());
    EXPECT_EQ(loud.out.substr(loud.out.size() - tail.size()), tail);
}

TEST(Outfile, NeedsGateDetectionOff)
{
    TempDir dir;
    // Gate detection is on by default, so --outfile alone is refused, and a quiet run prints
    // nothing on standard output.
    const RunResult run = runCorvel({"-q", "--outfile", dir.path() + "/out.dqdimacs", dir.write("f", kDqbf)});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "[ERROR] Gate detection conflicts with writing a CNF\n");
    EXPECT_EQ(run.out, "");
}

TEST(Outfile, WritesTheFormulaUnderTheGivenOrDerivedName)
{
    TempDir dir;
    const std::string input = dir.write("in.dqdimacs", kDqbf);
    const std::string out = dir.path() + "/out.dqdimacs";
    // Without preprocessing the formula is written as it was read.
    const RunResult run = runCorvel({"-q", "--preprocess", "0", "--gate", "0", "--outfile", out, input});
    EXPECT_EQ(run.status, 10) << run.err;
    // The written file opens with a comment that names the input as given, then the formula
    // unchanged.
    EXPECT_EQ(readFile(out), "c Created from '" + input +
                                 "' by preprocessing\np cnf 4 2\na 1 2 0\nd 3 1 0\nd 4 2 0\n-1 3 4 0\n2 -4 0\n");

    // The written formula reads back to the same verdict.
    const RunResult again = runCorvel({"-q", out});
    EXPECT_EQ(again.status, run.status);

    // A name ending in gz gets the same text gzip-compressed, as the reader
    // expects it for such a name.
    const std::string zipped = dir.path() + "/out.dqdimacs.gz";
    EXPECT_EQ(runCorvel({"-q", "--preprocess", "0", "--gate", "0", "--outfile", zipped, input}).status, 10);
    // The file starts with the two bytes that every gzip stream begins with.
    EXPECT_EQ(readFile(zipped).substr(0, 2), "\x1f\x8b");
    // Decompressed outside the program, the text equals the uncompressed output.
    ASSERT_EQ(shell("gzip -dc " + zipped + " > " + dir.path() + "/unzipped"), 0);
    EXPECT_EQ(readFile(dir.path() + "/unzipped"), readFile(out));
    EXPECT_EQ(runCorvel({"-q", zipped}).status, run.status);

    // "auto": the input name without the extension of its file name.
    const struct {
        const char* input;
        const char* expected;
    } names[] = {
        {"plain.dqdimacs", "plain_pre.dqdimacs"},
        {"noext", "noext_pre.dqdimacs"},
        {"dir.v2/noext", "dir.v2/noext_pre.dqdimacs"},
        {"dir.v2/f.dqdimacs", "dir.v2/f_pre.dqdimacs"},
    };
    // Run in the temporary folder with relative names; "dir.v2/noext" shows that only the file
    // name's extension is dropped, not a dot in a folder name.
    for (const auto& name : names) {
        dir.write(name.input, kNoClauses);
        const RunResult automatic =
            runCorvel({"-q", "--preprocess", "0", "--gate", "0", "--outfile", "auto", name.input}, dir.path());
        EXPECT_EQ(automatic.status, 10) << automatic.err;
        EXPECT_EQ(readFile(dir.path() + "/" + name.expected),
                  "c Created from '" + std::string(name.input) + "' by preprocessing\np cnf 2 0\na 1 0\nd 2 1 0\n")
            << name.expected;
    }
}

TEST(Outfile, WriteErrorsAreErrors)
{
    TempDir dir;
    const std::string input = dir.write("in.dqdimacs", kDqbf);
    const std::string full_gz = dir.path() + "/full.gz";
    // The name ending in gz selects compressed writing, while every write to /dev/full fails for
    // lack of space.
    ASSERT_EQ(::symlink("/dev/full", full_gz.c_str()), 0);
    // /dev/full plain and compressed, and a missing folder plain and compressed: each gives the
    // same single error line and status 255.
    for (const std::string& target : {std::string("/dev/full"), full_gz, dir.path() + "/no/such/dir/out.dqdimacs",
                                      dir.path() + "/no/such/dir/out.gz"}) {
        const RunResult run = runCorvel({"-q", "--gate", "0", "--outfile", target, input});
        EXPECT_EQ(run.status, 255) << target;
        EXPECT_EQ(run.err, "[ERROR] Could not write to output stream!\n") << target;
        EXPECT_EQ(run.out, "") << target;
    }
}

}  // namespace
