// The dependency-elimination protocol, the checks of the script's answers,
// the dependency split and the piped child process, without the program.
#include "core/dep_elim_protocol.hpp"
#include "core/henkinsolver.hpp"
#include "process/errors.hpp"
#include "process/piped_child.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <sys/wait.h>

namespace {

// Tables for: universals 1, 2 and the deleted universal 6; existentials
// 3 on {1}, 4 on {1, 2}, 5 on nothing; 7 deleted.
struct Prefix {
    std::vector<bool> universal{false, true, true, false, false, false, true, false};
    std::vector<bool> deleted{true, false, false, false, false, false, true, true};
    DependencySets dependencies{{}, {3, 4}, {4}, {1}, {1, 2}, {}, {}, {}};
};

std::string prefixText(const Prefix& p, const DependencySets& dont_cares)
{
    std::ostringstream out;
    writeDepElimPrefix(out, p.universal, p.deleted, p.dependencies, dont_cares);
    return out.str();
}

TEST(DepElimProtocol, PrefixLines)
{
    const Prefix p;
    EXPECT_EQ(prefixText(p, {}), "a 1 2 0\ne 4 0\nd 3 1 0\nd 5 0\n.\n");
    // Don't-cares are written negated in the ascending union with the
    // dependencies, also where they are dependencies themselves; one that
    // names a deleted variable is left out, and the table may be short.
    DependencySets dont_cares(6);
    dont_cares[3] = {1, 2, 6};
    dont_cares[5] = {2};
    EXPECT_EQ(prefixText(p, dont_cares), "a 1 2 0\ne 4 0\nd 3 -1 -2 0\nd 5 -2 0\n.\n");

    // Without universals every existential depends on all of them.
    const std::vector<bool> universal{false, false, false};
    const std::vector<bool> deleted{true, false, false};
    std::ostringstream out;
    writeDepElimPrefix(out, universal, deleted, DependencySets(3), {});
    EXPECT_EQ(out.str(), "a 0\ne 1 2 0\n.\n");
}

TEST(DepElimProtocol, AnswersThatAreCarriedOut)
{
    const Prefix p;
    const auto read = [&](const std::string& text) {
        return readDepElimAnswer(text, p.universal, p.deleted, p.dependencies);
    };
    // Records of one existential add up, in order; "D e 0" asks for nothing;
    // the last cost counts; a pair that is no dependency is allowed.
    const DepElimAnswer a = read("D 4 2 0 D 3 0\nC 5\nD4 1 2 0 C 7\n");
    ASSERT_EQ(a.removals.size(), 1u);
    EXPECT_EQ(a.removals.at(4), (std::vector<unsigned>{2, 1, 2}));
    EXPECT_TRUE(a.expansions.empty());
    EXPECT_EQ(a.cost, 7u);
    // Expansion alone, in the answer's order, without a cost.
    const DepElimAnswer b = read("V 2 1 0\n");
    EXPECT_EQ(b.expansions, (std::vector<unsigned>{2, 1}));
    EXPECT_EQ(b.cost, 0u);
    // The prefix already is a chain here, so a bare cost is an answer.
    EXPECT_NO_THROW(read("C 0"));
}

TEST(DepElimProtocol, IllegalAnswers)
{
    // Existentials 3 on {1} and 4 on {2} cross; 5 depends on both.
    const std::vector<bool> universal{false, true, true, false, false, false};
    const std::vector<bool> deleted{true, false, false, false, false, false};
    const DependencySets dependencies{{}, {3, 5}, {4, 5}, {1}, {2}, {1, 2}};
    const char* const answers[] = {
        "",                            // no record at all
        "  \n",                        // nothing but blanks
        "X 1 0",                       // unknown record
        "d 3 1 0",                     // letters are capitals
        "D 1 2 0",                     // the first number is universal
        "D 3 4 0",                     // an existential to remove
        "D 6 1 0",                     // beyond the tables
        "D 0 1 0",                     // no variable
        "V 3 0",                       // an existential to expand
        "V 7 0",                       // beyond the tables
        "D 3 1",                       // no closing 0
        "D 3 1 0 x",                   // text after the records
        "C -1",                        // a sign
        "C",                           // no number
        "C 18446744073709551616",      // beyond 64 bits
        "D 3 1x 0",                    // a number glued to text
        "C 1",                         // leaves the crossing sets
        "D 5 1 0 C 1",                 // removes a pair that does not help
        "V 0",                         // expands nothing
    };
    for (const char* answer : answers) {
        try {
            readDepElimAnswer(answer, universal, deleted, dependencies);
            ADD_FAILURE() << "accepted: '" << answer << "'";
        } catch (const UserError& e) {
            EXPECT_STREQ(e.what(), "Illegal elimination specification!") << answer;
        }
    }
    for (const char* answer : {"D 3 1 0", "D 4 2 0\nC 1", "V 1 0", "D 5 2 0 D 4 2 0", "D 3 1 0 D 4 2 0"})
        EXPECT_NO_THROW(readDepElimAnswer(answer, universal, deleted, dependencies)) << answer;
}

TEST(DepElimSplit, RemovingTwoDependenciesMakesFourVariables)
{
    Henkinsolver s;
    s.setOption(Henkinsolver::CoreOption::VERBOSE, false);
    std::istringstream in("p cnf 4 1\na 1 2 0\nd 3 1 2 0\ne 4 0\n3 4 0\n");
    s.readDQBF(in);
    pravix::EdgeRef f = s.buildAIGFromClauses();

    // 4 (declared after both universals) depends on 1 and 2 already; 3
    // does not depend on 4, which is no universal: only universals split.
    const auto first = s.eliminateDependency(f, 3, 1);
    EXPECT_EQ(first, std::make_pair(3u, 5u));
    EXPECT_EQ(s.eliminateDependency(f, 3, 1), std::make_pair(0u, 0u));
    EXPECT_EQ(s.maxIndex(), 5u);
    const auto second = s.eliminateDependency(f, 3, 2);
    const auto third = s.eliminateDependency(f, 5, 2);
    EXPECT_EQ(second, std::make_pair(3u, 6u));
    EXPECT_EQ(third, std::make_pair(5u, 7u));
    for (const unsigned v : {3u, 5u, 6u, 7u}) {
        EXPECT_TRUE(s.isExistential(v)) << v;
        EXPECT_TRUE(s.getDependencies(v).empty()) << v;
    }
    EXPECT_EQ(s.getDependencies(1), (std::set<unsigned>{4}));
    EXPECT_TRUE(s.consistency_of_prefix_lists());
    // The matrix now speaks of the copies: 3 stands for itself where 1 and 2
    // are 0, 7 where both are 1.
    const auto support = f.supportVariables();
    EXPECT_EQ(support.size(), 7u);
}

TEST(PipedChild, StartExitAndOutput)
{
    {
        PipedChild child({"corvel-no-such-program"});
        EXPECT_EQ(child.startError(), ENOENT);
    }
    {
        // head answers after the first line; the input stays open.
        PipedChild child({"head", "-n", "1"});
        ASSERT_EQ(child.startError(), 0);
        std::string out;
        int status = -1;
        ASSERT_TRUE(child.communicate("first\nsecond\n", out, status, 0));
        EXPECT_EQ(out, "first\n");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    {
        // A child that reads nothing and exits: the write fails quietly.
        PipedChild child({"sh", "-c", "exit 3"});
        std::string out;
        int status = -1;
        ASSERT_TRUE(child.communicate(std::string(1 << 20, 'x'), out, status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
    }
    {
        // A child that closes its output and goes on running is still
        // bound by the budget.
        PipedChild child({"sh", "-c", "exec >&-; sleep 30"});
        std::string out;
        int status = -1;
        EXPECT_FALSE(child.communicate("", out, status, 0.2));
    }
    {
        PipedChild child({"sleep", "30"});
        std::string out;
        int status = -1;
        EXPECT_FALSE(child.communicate("", out, status, 0.2));
    }
}

}  // namespace
