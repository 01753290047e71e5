// Dependency elimination by script as users run it: the program talks to a
// stand-in script (tests/fixtures/dep_elim_stand_in.py) that records what it
// is sent and answers as told, and to the shipped tools/dep-elim.py.
#include "run_corvel.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// 3 follows 1 and 4 follows 2, so their dependency sets {1} and {2} cross;
// 5 depends on both. Satisfiable.
const std::string kCrossing = "p cnf 5 5\na 1 2 0\nd 3 1 0\nd 4 2 0\ne 5 0\n-1 3 0\n1 -3 0\n-2 4 0\n2 -4 0\n5 -3 0\n";
const std::string kCrossingPrefix = "a 1 2 0\ne 5 0\nd 3 1 0\nd 4 2 0\n.\n";

// A copy of the stand-in in a directory of its own, told what to do.
class StandIn {
public:
    explicit StandIn(const std::string& behaviour, const std::string& subdir = "")
    {
        dir = subdir.empty() ? temp.path() : temp.path() + "/" + subdir;
        std::filesystem::create_directories(dir);
        std::filesystem::copy_file(std::string(CORVEL_SOURCE_DIR) + "/solver/tests/fixtures/dep_elim_stand_in.py",
                                   dir + "/stand_in.py");
        formula = temp.write("f.dqdimacs", kCrossing);
        write("behaviour.txt", behaviour);
    }

    void write(const std::string& name, const std::string& content) const
    {
        std::ofstream(dir + "/" + name) << content;
    }

    RunResult run(const std::string& method, std::vector<std::string> options = {}) const
    {
        options.insert(options.end(), {"--preprocess", "0", "--unitpure", "0", "--elim", method, "--depelimscript", dir + "/stand_in.py",
                                       formula});
        return runCorvel(options, temp.path());
    }

    std::string received() const { return readFile(dir + "/received.txt"); }
    const std::string& directory() const { return dir; }
    const TempDir& workdir() const { return temp; }
    const std::string& formulaPath() const { return formula; }

private:
    TempDir temp;
    std::string dir;
    std::string formula;
};

TEST(DepElimScript, ReceivesThePrefixAndItsFlag)
{
    const struct {
        const char* method;
        const char* flag;
    } methods[] = {{"depexact", "--exact"}, {"deplp", "--lp"}, {"depcost", "--cost"}};
    for (const auto& m : methods) {
        const StandIn script("answer\nD 3 1 0\nC 1\n");
        const RunResult run = script.run(m.method);
        EXPECT_EQ(run.status, 10) << run.err;
        EXPECT_EQ(script.received(), std::string(m.flag) + "\n" + kCrossingPrefix);
    }
}

TEST(DepElimScript, RemovalsExpansionsAndTheirLines)
{
    const struct {
        const char* answer;
        std::vector<std::string> lines;  // each must appear in the output
        const char* existentials;        // count when the formula is a QBF
    } cases[] = {
        {"D 3 1 0\nC 1\n",
         {"Cost = 1", "D 3 -> 1", "Eliminated dependency of 3 on 1 ", "[CORE] Number of done_all_quant 0"},
         "4"},
        // One expansion copies 3 and 5; no cost record prints 0.
        {"V 1 0\n", {"Cost = 0", "V 1", "Eliminated universal variable 1.", "[CORE] Number of done_all_quant 1"}, ""},
        // Records of one existential add up; the second removal of 1 meets
        // copies that no longer depend on it, and the removal of 2 after it
        // still reaches both: 3 and 5 become 2 and 4 variables.
        {"D 5 1 0\nD 3 1 0 D 5 1 2 0\nC 9\nC 4\n",
         {"Cost = 4", "D 3 -> 1", "D 5 -> 1 1 2", "Eliminated dependency of 5 on 1 1 2 "},
         "7"},
    };
    for (const auto& c : cases) {
        const StandIn script(std::string("answer\n") + c.answer);
        const std::string certificate = script.workdir().path() + "/f.aig";
        const RunResult run = script.run("depcost", {"--skolem", certificate});
        EXPECT_EQ(run.status, 10) << c.answer << run.out << run.err;
        for (const std::string& line : c.lines) EXPECT_TRUE(hasLine(run.out, line)) << c.answer << ": " << line;
        if (*c.existentials != '\0') {
            EXPECT_NE(run.out.find(std::string("Formula is now a QBF with ") + c.existentials + " existential"),
                      std::string::npos)
                << run.out;
        }
        if (!toolsDir().empty()) {
            EXPECT_EQ(shell(tool("dqbf-certcheck") + " '" + script.formulaPath() + "' '" + certificate +
                            "' >/dev/null"),
                      0)
                << c.answer;
        }
    }
}

TEST(DepElimScript, BadAnswersAndFailedScriptsAreErrors)
{
    const struct {
        const char* behaviour;
        const char* error;
    } cases[] = {
        {"answer\n", "[ERROR] Illegal elimination specification!"},
        {"answer\nD 1 2 0\n", "[ERROR] Illegal elimination specification!"},
        {"answer\nV 3 0\n", "[ERROR] Illegal elimination specification!"},
        {"answer\nD 3 9 0\n", "[ERROR] Illegal elimination specification!"},
        {"answer\nC 0\n", "[ERROR] Illegal elimination specification!"},
        {"answer\nQ\n", "[ERROR] Illegal elimination specification!"},
        {"exit 3", "[ERROR] The script for dependency elimination failed with exit status 3"},
        {"kill", "[ERROR] The script for dependency elimination was killed by signal 9 (Killed)"},
    };
    for (const auto& c : cases) {
        const StandIn script(c.behaviour);
        const RunResult run = script.run("depexact", {"--quiet"});
        EXPECT_EQ(run.status, 255) << c.behaviour;
        EXPECT_EQ(run.err, std::string(c.error) + "\n") << c.behaviour;
        EXPECT_EQ(run.out.find("SAT"), std::string::npos) << c.behaviour;
    }
}

// A script written the plain way reads its whole input before it answers:
// the prefix ends the input. The time limit only keeps a hang from lasting.
TEST(DepElimScript, AScriptMayReadToTheEndOfItsInput)
{
    const StandIn script("answer at end\nD 3 1 0\nC 1\n");
    const RunResult run = script.run("depexact", {"--quiet", "--timeout", "10"});
    EXPECT_EQ(run.status, 10) << run.out << run.err;
    EXPECT_EQ(script.received(), "--exact\n" + kCrossingPrefix);
}

// Whether a process runs whose command line mentions the text.
bool processMentions(const std::string& text)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string command = readFile(entry.path().string() + "/cmdline");
        for (char& c : command)
            if (c == '\0') c = ' ';
        if (command.find(text) != std::string::npos) return true;
    }
    return false;
}

TEST(DepElimScript, HungScriptEndsAtTheTimeLimit)
{
    const StandIn script("sleep");
    const auto start = std::chrono::steady_clock::now();
    const RunResult run = script.run("depexact", {"--quiet", "--timeout", "2"});
    EXPECT_EQ(run.status, 99) << run.err;
    EXPECT_NE(run.out.find("TIMEOUT! Aborting the solution process."), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - start, hangGuard(2));
    // The script went with the program (the stand-in may not even have
    // started sleeping: the interpreter can take that long to start).
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        gone = !processMentions(script.directory() + "/stand_in.py");
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(gone);
}

TEST(DepElimScript, ScriptPaths)
{
    // Blanks and shell characters in the path are only part of a file name.
    const StandIn odd("answer\nD 3 1 0\n", "with blank; touch pwned $(touch pwned2)");
    const RunResult run = odd.run("depexact", {"--quiet"});
    EXPECT_EQ(run.status, 10) << run.err;
    EXPECT_FALSE(std::filesystem::exists(odd.workdir().path() + "/pwned"));
    EXPECT_FALSE(std::filesystem::exists(odd.workdir().path() + "/pwned2"));

    TempDir dir;
    const std::string formula = dir.write("f.dqdimacs", kCrossing);
    const RunResult missing =
        runCorvel({"--quiet", "--preprocess", "0", "--elim", "depexact", "--depelimscript", dir.path() + "/none.py", formula});
    EXPECT_EQ(missing.status, 255);
    EXPECT_EQ(missing.err, "[ERROR] Cannot find the script for dependency elimination!\n");

    // A matrix that is false is decided before the script is looked for.
    const std::string unsat = dir.write("u.dqdimacs", "p cnf 3 2\na 1 0\nd 2 1 0\nd 3 0\n2 0\n-2 0\n");
    EXPECT_EQ(runCorvel({"--quiet", "--preprocess", "0", "--elim", "depexact", "--depelimscript", dir.path() + "/none.py", unsat}).status,
              20);

    // Without the option, the checkout's own script is found from any
    // working directory, and the help names it.
    const RunResult shipped = runCorvel({"--preprocess", "0", "--elim", "depcost", formula}, dir.path());
    EXPECT_EQ(shipped.status, 10) << shipped.err;
    EXPECT_NE(shipped.out.find("Cost = "), std::string::npos);
    EXPECT_NE(runCorvel({"--help"}).out.find("tools/dep-elim.py)"), std::string::npos);
}

}  // namespace
