// The external QBF back end through a stand-in solver script: the file it
// receives, the mapping of its exit status, the two lines around its run
// (on standard error under --quiet), its own output (always on standard
// error), the removal of the temporary file, a hung solver at the time
// limit, and the file name however the command quotes it.
#include "backend/qbf_solver.hpp"
#include "run_corvel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <sys/stat.h>

namespace {

// forall 1 2, exists 3: (1 or not 3) and (not 2 or 3).
const char* const formula = "p cnf 3 2\na 1 2 0\ne 3 0\n1 -3 0\n-2 3 0\n";
const char* const expected_file = "p cnf 3 2\na 1 2 0\ne 3 0\n1 -3 0\n-2 3 0\n";

bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// What every stand-in prints on its standard output, as a real solver
// prints its answer: a verdict word that is not the program's.
const char* const stand_in_says = "UNSAT (says the stand-in)";

// A stand-in solver: keeps a copy of the file it gets and its name, prints
// its line, then runs the given shell text (which ends it).
std::string standIn(const TempDir& dir, const std::string& ending)
{
    const std::string script = dir.write("solver.sh", "#!/bin/sh\ncp \"$1\" '" + dir.path() +
                                                          "/received'\nprintf '%s' \"$1\" > '" + dir.path() +
                                                          "/name'\necho '" + stand_in_says + "'\n" + ending + "\n");
    EXPECT_EQ(chmod(script.c_str(), 0755), 0);
    return script;
}

TEST(ExternalQBF, StatusMappingFileAndMessages)
{
    struct Case {
        const char* ending;
        int exit_status;
        const char* result;
        const char* reported;  // the status as system() returns it
    };
    const Case cases[] = {
        {"exit 10", 10, "SAT", "2560"},
        {"exit 20", 20, "UNSAT", "5120"},
        {"exit 3", 0, "UNKNOWN", "768"},
        {"exit 0", 0, "UNKNOWN", "0"},
        {"kill -9 $$", 0, "UNKNOWN", "35072"},  // the shell reports its killed child as 128 + 9
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string input = dir.write("f.qdimacs", formula);
        const std::string script = standIn(dir, c.ending);
        const RunResult run = runCorvel({"-q", "--preprocess", "0", "--force-external-qbf", "--external-qbf", script + " %f", input});
        EXPECT_EQ(run.status, c.exit_status) << c.ending << run.err;
        const std::string name = readFile(dir.path() + "/name");
        EXPECT_EQ(readFile(dir.path() + "/received"), expected_file) << c.ending;
        EXPECT_FALSE(name.empty());
        EXPECT_FALSE(exists(name)) << "temporary file left behind: " << name;
        // Standard output holds the verdict and the totals only.
        const std::vector<std::string> out = splitLines(run.out);
        ASSERT_EQ(out.size(), 4u) << run.out;
        EXPECT_EQ(out[0], c.result);
        EXPECT_EQ(out[1].rfind("Total time ", 0), 0u);
        // (The shell may add a line of its own about a killed stand-in.)
        const std::vector<std::string> err = splitLines(run.err);
        ASSERT_GE(err.size(), 3u) << run.err;
        EXPECT_EQ(err[0], "Calling the external solver with command line '" + script + " " + name + "' ... ");
        EXPECT_EQ(err[1], stand_in_says);
        EXPECT_EQ(err.back(), std::string("External QBF solver finished with return value ") + c.reported + ".");
    }
}

// Without --quiet the two lines are status lines on standard output; the
// solver's own output still goes to standard error.
TEST(ExternalQBF, VerboseRunKeepsTheSolversOutputOffStandardOutput)
{
    TempDir dir;
    const std::string input = dir.write("f.qdimacs", formula);
    const std::string script = standIn(dir, "exit 10");
    const RunResult run = runCorvel({"--preprocess", "0", "--force-external-qbf", "--external-qbf", script + " %f", input});
    EXPECT_EQ(run.status, 10) << run.err;
    EXPECT_EQ(run.err, std::string(stand_in_says) + "\n");
    EXPECT_NE(run.out.find("\nCalling the external solver with command line '" + script + " "), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\nExternal QBF solver finished with return value 2560.\n"), std::string::npos);
    EXPECT_NE(run.out.find("\n[RESULT] SAT\n"), std::string::npos);
    EXPECT_EQ(run.out.find(stand_in_says), std::string::npos);
}

TEST(ExternalQBF, CommandWithoutPlaceholderRunsUnchanged)
{
    TempDir dir;
    const std::string input = dir.write("f.qdimacs", formula);
    RunResult run = runCorvel({"-q", "--preprocess", "0", "--force-external-qbf", "--external-qbf", "exit 20", input});
    EXPECT_EQ(run.status, 20) << run.err;
    EXPECT_EQ(splitLines(run.err)[0], "Calling the external solver with command line 'exit 20' ... ");
    // A shell that a signal ends: the signal number is the status.
    run = runCorvel({"-q", "--preprocess", "0", "--force-external-qbf", "--external-qbf", "kill -9 $$", input});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(splitLines(run.err)[1], "External QBF solver finished with return value 9.");
}

// A stand-in that answers only when it gets one argument that names a
// readable file.
std::string checkingStandIn(const TempDir& dir, int answer)
{
    return standIn(dir, "test $# -eq 1 && test -f \"$1\" && test -r \"$1\" || exit 3\nexit " +
                            std::to_string(answer));
}

// Commands that quote "%f" themselves get the bare name too.
TEST(ExternalQBF, EverySpellingOfThePlaceholderGivesTheBareName)
{
    for (const std::string placeholder : {"%f", "\"%f\"", "'%f'"})
        for (const auto& [answer, verdict] : {std::pair{10, "SAT"}, std::pair{20, "UNSAT"}}) {
            TempDir dir;
            const std::string input = dir.write("f.qdimacs", formula);
            const std::string script = checkingStandIn(dir, answer);
            const RunResult run = runCorvel({"-q", "--preprocess", "0", "--force-external-qbf", "--external-qbf",
                                             script + " " + placeholder, input});
            EXPECT_EQ(run.status, answer) << placeholder << run.err;
            EXPECT_EQ(splitLines(run.out)[0], verdict) << placeholder;
            EXPECT_EQ(readFile(dir.path() + "/received"), expected_file) << placeholder;
            EXPECT_FALSE(exists(readFile(dir.path() + "/name"))) << placeholder;
        }
}

// The name goes into the command line as it is, so the file is made where
// no character of its name means anything to the shell: in TMPDIR when it is
// such a place and takes a file, otherwise in /tmp.
TEST(ExternalQBF, TemporaryDirectoryThatCannotServeIsAvoided)
{
    TempDir dir;
    const std::string plain_file = dir.write("plain-file", "");
    const struct {
        std::string tmpdir;
        bool create;
        std::string used;
    } cases[] = {
        {dir.path() + "/a dir; with 'quotes' \"$HOME\" `id`", true, "/tmp"},
        {dir.path() + "/-plain_dir.1", true, dir.path() + "/-plain_dir.1"},
        {dir.path() + "/missing", false, "/tmp"},
        // No directory can be made below a file, whoever runs the test.
        {plain_file + "/below", false, "/tmp"},
    };
    for (const auto& c : cases) {
        if (c.create) {
            ASSERT_EQ(mkdir(c.tmpdir.c_str(), 0700), 0) << c.tmpdir;
        }
        const std::string input = dir.write("f.qdimacs", formula);
        const std::string script = checkingStandIn(dir, 10);
        for (const std::string placeholder : {"%f", "\"%f\""}) {
            RunResult run;
            {
                const ScopedEnvironment tmpdir("TMPDIR", c.tmpdir);
                run = runCorvel({"-q", "--preprocess", "0", "--force-external-qbf", "--external-qbf",
                                 script + " " + placeholder, input});
            }
            EXPECT_EQ(run.status, 10) << c.tmpdir << run.err;
            EXPECT_EQ(readFile(dir.path() + "/received"), expected_file) << c.tmpdir;
            const std::string name = readFile(dir.path() + "/name");
            EXPECT_EQ(name.rfind(c.used + "/corvel-qbf-", 0), 0u) << name;
            EXPECT_FALSE(exists(name)) << "temporary file left behind: " << name;
            if (c.create) {
                EXPECT_TRUE(std::filesystem::is_empty(c.tmpdir)) << c.tmpdir;
            }
        }
    }
}

TEST(ExternalQBF, HungSolverEndsAtTheTimeLimit)
{
    TempDir dir;
    const std::string input = dir.write("f.qdimacs", formula);
    const std::string script = standIn(dir, "sleep 600");
    const auto start = std::chrono::steady_clock::now();
    const RunResult run =
        runCorvel({"-q", "--preprocess", "0", "--timeout", "1", "--force-external-qbf", "--external-qbf", script + " %f", input});
    EXPECT_EQ(run.status, 99) << run.err;
    EXPECT_LT(std::chrono::steady_clock::now() - start, hangGuard(1));
    EXPECT_FALSE(exists(readFile(dir.path() + "/name")));
}

// Fast refutation on clauses uses the factory's back end too.
TEST(ExternalQBF, FastRefutationUsesTheCommand)
{
    TempDir dir;
    // x(u1) must equal u2: the one-copy QBF is false.
    const std::string input = dir.write("f.dqdimacs", "p cnf 4 2\na 1 2 0\nd 3 1 0\nd 4 2 0\n3 -2 0\n-3 2 0\n");
    const std::string script = standIn(dir, "exit 20");
    const RunResult run = runCorvel({"-q", "--preprocess", "0", "--external-qbf", script + " %f", input});
    EXPECT_EQ(run.status, 20) << run.err;
    EXPECT_EQ(readFile(dir.path() + "/received"), "p cnf 4 2\na 1 0\ne 3 0\na 2 0\ne 4 0\n3 -2 0\n-3 2 0\n");
}

// An alternating prefix gives one line per variable; undeclared variables
// form the innermost existential block.
TEST(ExternalQBF, QDIMACSText)
{
    CommandLineSolver solver("true", 5, 2, 0, std::cout);
    solver.addVariable(1, false);
    solver.addVariable(2, true);
    solver.addVariable(3, false);
    solver.declareRemainingVariables();
    solver.addClause({2, 7});
    solver.addClause({9, 10});
    std::ostringstream text;
    solver.writeQDIMACS(text);
    EXPECT_EQ(text.str(), "p cnf 5 2\na 1 0\ne 2 0\na 3 0\ne 4 5 0\n1 -3 0\n-4 5 0\n");
    EXPECT_EQ(substituteFileName("s \"%f\" %f", "/t/x.qdimacs"), "s \"/t/x.qdimacs\" %f");
}

}  // namespace
