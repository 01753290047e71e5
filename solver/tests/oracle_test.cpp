// The formula written by --outfile means what the input meant: an independent
// DQBF decision procedure (the shared dqbf-oracle tool) gives both the same
// verdict. This checks the reader and the writer together against a reader
// that is not ours, including 'e' lines, 'd' lines and free variables.
#include "core/henkinsolver.hpp"
#include "run_corvel.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <random>
#include <sstream>
#include <sys/wait.h>

namespace {

TEST(Oracle, WrittenFormulaHasTheVerdictOfTheInput)
{
    const std::string tools = toolsDir();
    if (tools.empty()) GTEST_SKIP() << "dqbf-oracle not found";
    TempDir dir;
    const char* const shapes[] = {
        "-u 3 -e 4 -c 10",
        "-u 4 -e 5 -c 14 --e-lines",
        "-u 3 -e 4 -c 9 --free 2",
        "--mode qbf -u 3 -e 3 -c 10 -k 2-4",
    };
    int verdicts[2] = {0, 0};
    for (int seed = 1; seed <= 12; ++seed) {
        const std::string shape = shapes[seed % 4];
        const std::string input = dir.path() + "/in" + std::to_string(seed) + ".dqdimacs";
        const std::string output = dir.path() + "/out" + std::to_string(seed) + ".dqdimacs";
        ASSERT_EQ(shell(tool("dqbf-gen") + " " + shape + " --seed " + std::to_string(seed) + " > " + input), 0);
        const RunResult run = runCorvel({"-q", "--gate", "0", "--outfile", output, input});
        ASSERT_NE(run.status, 255) << run.err;
        const int expected = shell(tool("dqbf-oracle") + " " + input + " > /dev/null");
        const int actual = shell(tool("dqbf-oracle") + " " + output + " > /dev/null");
        ASSERT_TRUE(expected == 10 || expected == 20) << shape << " seed " << seed;
        EXPECT_EQ(actual, expected) << shape << " seed " << seed;
        ++verdicts[expected == 10 ? 0 : 1];
    }
    // Both verdicts occur, so a writer that dropped clauses (or added any)
    // could not pass by luck.
    EXPECT_GT(verdicts[0], 0);
    EXPECT_GT(verdicts[1], 0);
}

}  // namespace

namespace {

// The graph form of the writers (the Tseitin encoding with its gate
// variables, and the QDIMACS form of a QBF) keeps the verdict too.
TEST(Oracle, FormulaWrittenFromTheGraphHasTheVerdictOfTheInput)
{
    const std::string tools = toolsDir();
    if (tools.empty()) GTEST_SKIP() << "dqbf-oracle not found";
    TempDir dir;
    for (int seed = 1; seed <= 10; ++seed) {
        const bool qbf = seed % 2 == 0;
        const std::string input = dir.path() + "/in.dqdimacs";
        const std::string output = dir.path() + "/out.dqdimacs";
        ASSERT_EQ(shell(tool("dqbf-gen") + " " + (qbf ? "--mode qbf " : "") + "-u 3 -e 4 -c 12 --seed " +
                        std::to_string(seed) + " > " + input),
                  0);
        Henkinsolver solver;
        {
            std::ifstream in(input);
            solver.readDQBF(in);
        }
        solver.buildAIGFromClauses();
        {
            std::ofstream out(output);
            if (qbf) {
                ASSERT_TRUE(solver.isQBF());
                solver.writeDQBF(out, true);  // annotated: the QDIMACS form
            } else {
                solver.writeDQBF(out, false);
            }
        }
        const int expected = shell(tool("dqbf-oracle") + " " + input + " > /dev/null");
        const int actual = shell(tool("dqbf-oracle") + " " + output + " > /dev/null");
        ASSERT_TRUE(expected == 10 || expected == 20) << seed;
        EXPECT_EQ(actual, expected) << "seed " << seed << "\n" << readFile(output);
        if (qbf) {
            EXPECT_EQ(readFile(output).rfind("c Original formula is a QBF\np cnf ", 0), 0u);
        }
    }
}

}  // namespace

namespace {

// The clause lines of a DQDIMACS text with their tokens spread over lines at
// random: some line breaks inside clauses, some clauses sharing a line, CRLF
// line ends, comment lines between the pieces of a clause. The prefix lines
// stay as they are.
std::string rewrapClauses(const std::string& text, std::mt19937& random)
{
    std::istringstream in(text);
    std::string result, line, pending;
    bool crlf = random() % 2 == 0;
    const std::string end = crlf ? "\r\n" : "\n";
    while (std::getline(in, line)) {
        const bool clause = !line.empty() && (line[0] == '-' || std::isdigit(static_cast<unsigned char>(line[0])));
        if (!clause) {
            result += line + end;
            continue;
        }
        std::istringstream tokens(line);
        for (std::string token; tokens >> token;) {
            pending += token;
            switch (random() % 6) {
            case 0:
                result += pending + end;
                pending.clear();
                break;
            case 1:
                result += pending + end + "c between" + end;
                pending.clear();
                break;
            default:
                pending += ' ';
            }
        }
    }
    return result + pending + end;
}

// Clauses read as DIMACS reads them, whatever the line breaks: corvel's
// verdict on the rewrapped text is the oracle's on the original.
TEST(Oracle, ClausesSpreadOverLinesKeepTheVerdict)
{
    const std::string tools = toolsDir();
    if (tools.empty()) GTEST_SKIP() << "dqbf-oracle not found";
    TempDir dir;
    std::mt19937 random(2718);
    int verdicts[2] = {0, 0};
    for (int seed = 1; seed <= 12; ++seed) {
        const std::string input = dir.path() + "/in.dqdimacs";
        ASSERT_EQ(shell(tool("dqbf-gen") + " -u 3 -e 4 -c 12 -k 1-3 --seed " + std::to_string(seed) + " > " + input), 0);
        const std::string wrapped = dir.write("wrapped.dqdimacs", rewrapClauses(readFile(input), random));
        const int expected = shell(tool("dqbf-oracle") + " " + input + " > /dev/null");
        ASSERT_TRUE(expected == 10 || expected == 20) << seed;
        const RunResult run = runCorvel({"-q", wrapped});
        EXPECT_EQ(run.status, expected) << "seed " << seed << "\n" << readFile(wrapped) << run.err;
        ++verdicts[expected == 10 ? 0 : 1];
    }
    EXPECT_GT(verdicts[0], 0);
    EXPECT_GT(verdicts[1], 0);
}

}  // namespace
