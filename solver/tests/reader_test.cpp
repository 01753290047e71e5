// DQDIMACS reading and writing, in process.
#include "base/literals.hpp"
#include "cli/formula_file.hpp"
#include "core/henkinsolver.hpp"
#include "process/errors.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

namespace {

using Set = std::set<unsigned>;
using Clauses = std::vector<Henkinsolver::Clause>;

// Converts DIMACS integers to literals in the order given. The comparisons are vector equality, so
// the literal order the reader stores must match.
Henkinsolver::Clause clause(std::initializer_list<int> literals)
{
    Henkinsolver::Clause result;
    for (const int d : literals) result.push_back(dimacsToLit(d));
    return result;
}

// Unlike the preprocessing tests, this leaves the solver's options as they are.
void read(Henkinsolver& solver, const std::string& text)
{
    std::istringstream in(text);
    solver.readDQBF(in);
}

// Variable kinds as a string, 'A', 'E' or '-' (deleted) for 1..maxIndex.
std::string kinds(const Henkinsolver& solver)
{
    // Index 0 is skipped, so the string has one character per variable 1..maxIndex. Universal is
    // checked first.
    std::string result;
    for (unsigned v = 1; v <= solver.maxIndex(); ++v)
        result += solver.isUniversal(v) ? 'A' : solver.isExistential(v) ? 'E' : '-';
    return result;
}

TEST(Reader, PrefixFormsAndClauses)
{
    Henkinsolver solver;
    read(solver,
         "c comment\n"
         "p cnf 9 3\n"
         "e 9 0\n"             // before any 'a': no dependencies
         "a 1 2 0\n"
         "a 3 0\n"
         "e 4 0\n"             // all universals of all 'a' lines above
         "d 5 1 3 0\n"
         "d 6 0\n"
         "1 -4 5 0\n"
         "  -2 6 0\n"          // indented lines are read
         "\t3 0 -9 4 0\n");    // two clauses on one line
    // Variables 7 and 8 are neither declared nor used, so they read as deleted. Variable 9 is
    // declared, which keeps the tables at 9.
    EXPECT_EQ(kinds(solver), "AAAEEE--E");
    EXPECT_TRUE(solver.getDependencies(9).empty());
    EXPECT_EQ(solver.getDependencies(4), (Set{1, 2, 3}));
    EXPECT_EQ(solver.getDependencies(5), (Set{1, 3}));
    EXPECT_TRUE(solver.getDependencies(6).empty());
    // "3 0 -9 4 0" yields two clauses, (3) and (-9 4). Each clause keeps its literals in input
    // order.
    EXPECT_EQ(solver.getClauses(),
              (Clauses{clause({1, -4, 5}), clause({-2, 6}), clause({3}), clause({-9, 4})}));
    // The Skolem range ends at the header's 9, which here is also the largest declared variable.
    EXPECT_EQ(solver.getSkolemMaxIndex(), 9u);
    EXPECT_TRUE(solver.consistency_of_prefix_lists());
}

TEST(Reader, ClausesEndAtTheirZeroWhateverTheLineBreaks)
{
    const struct {
        std::string text;
        const char* kinds;
        Clauses clauses;
    } cases[] = {
        {"p cnf 2 1\na 1 0\ne 2 0\n1 2\n0\n", "AE", {clause({1, 2})}},
        {"p cnf 2 1\na 1 0\ne 2 0\n-1\n2 0\n", "AE", {clause({-1, 2})}},
        {"p cnf 2 1\r\na 1 0\r\ne 2 0\r\n1 2\r\n0\r\n", "AE", {clause({1, 2})}},
        // Comments and empty lines inside a clause, two clauses sharing a line.
        {"e 1 2 3 0\n1\nc inside\n\n  -2 0 3\n-1 0\n", "EEE", {clause({1, -2}), clause({3, -1})}},
        // A 0 right after a 0 is the empty clause.
        {"e 1 2 0\n1 2 0 0\n", "EE", {clause({1, 2}), {}}},
        // The last clause may lack its 0, also after a line break.
        {"a 1\ne 2 0\n1\n2", "AE", {clause({1, 2})}},
        // A header may follow complete clauses; it must not undercount them.
        {"e 1 2 0\n1 2 0\np cnf 1 1\n", "EE", {clause({1, 2})}},
        // A number is not cut short, however many leading zeros it has.
        {"e 1 0\n" + std::string(100000, '0') + "1 0\n", "E", {clause({1})}},
    };
    // Each case checks the prefix kinds, the clauses, and that the Skolem range equals the table
    // size when no header enlarges it.
    for (const auto& c : cases) {
        Henkinsolver solver;
        read(solver, c.text);
        EXPECT_EQ(kinds(solver), c.kinds) << c.text;
        // The text is cut to 80 characters in messages, because one case holds 100000 zeros.
        EXPECT_EQ(solver.getClauses(), c.clauses) << c.text.substr(0, 80);
        EXPECT_EQ(solver.getSkolemMaxIndex(), solver.maxIndex()) << c.text.substr(0, 80);
    }
}

TEST(Reader, FreeVariablesAreOutermostExistentials)
{
    Henkinsolver solver;
    // Variables 4 and 5 occur only in clauses and become existentials with no dependencies.
    // Variable 3 is unused and reads as deleted.
    read(solver, "p cnf 6 2\na 1 0\nd 2 1 0\n1 -5 0\n2 4 0\n");
    // The tables end at 5, the largest index used, while the Skolem range follows the header's 6.
    EXPECT_EQ(kinds(solver), "AE-EE");
    EXPECT_TRUE(solver.getDependencies(4).empty());
    EXPECT_TRUE(solver.getDependencies(5).empty());
    EXPECT_EQ(solver.getSkolemMaxIndex(), 6u);
}

TEST(Reader, SecondReadReplacesTheFormula)
{
    Henkinsolver solver;
    // The second read leaves nothing of the first formula: no universal 1 and no variable 2.
    read(solver, "a 1 0\ne 2 0\n1 2 0\n");
    read(solver, "e 1 0\n1 0\n");
    EXPECT_EQ(kinds(solver), "E");
    EXPECT_EQ(solver.getClauses(), (Clauses{clause({1})}));
}

TEST(Reader, MalformedLinesNameTheirLine)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"a 1 0\nx 1 0\n", "Line 2 of the input: unknown line kind 'x'"},
        {"p cnf 3\n", "Line 1 of the input: malformed header"},
        {"a 1 0\n1 two 0\n", "Line 2 of the input: 'two' is not a number"},
        {"a 1 0\nd 2 1 0\na 2 0\n", "Line 3 of the input: variable 2 is declared twice"},
        {"e 1 0\nd 2 1 0\n", "Line 2 of the input: dependency 1 of variable 2 is not a universal variable"},
        {"p cnf 2 1\na 1 0\np cnf 2 1\n", "Line 3 of the input: a second header"},
        {"a 1 0\ne 2 0\n1 2 0\na 3 0\n", "Line 4 of the input: 'a' line after the first clause"},
        {"a 1 0\n1\n\nd 2 1 0\n", "Line 4 of the input: 'd' line after the first clause"},
        {"e 1 0\n1\np cnf 1 1\n0\n", "Line 3 of the input: header inside a clause"},
        {"c nothing\n\nc here\n", "no header, no quantifier line and no clause: no formula"},
    };
    // Each text must throw UserError, and its message must contain the expected text. A text read
    // without error counts as a failure.
    for (const auto& c : cases) {
        Henkinsolver solver;
        try {
            read(solver, c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const UserError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(Reader, FailedStreamIsRefused)
{
    Henkinsolver solver;
    std::istringstream in("e 1 0\n");
    // The failbit is set before reading, so readDQBF sees a failed stream even though it holds a
    // valid formula.
    in.setstate(std::ios::failbit);
    EXPECT_THROW(solver.readDQBF(in), UserError);
}

TEST(Writer, AnnotatedVerdicts)
{
    Henkinsolver sat;
    read(sat, "a 1 0\ne 2 0\n");
    sat.solve();  // no clauses: SAT
    std::ostringstream out;
    sat.writeDQBF(out, true);
    EXPECT_EQ(out.str(), "c Original formula is SAT\np cnf 1 1\ne 1 0\n1 -1 0\n");

    Henkinsolver unsat;
    read(unsat, "a 1 0\nd 2 1 0\n0\n1 2 0\n");
    // Without annotation, or while undecided, the formula itself is written.
    out.str("");
    unsat.writeDQBF(out, true);
    // Before solve, the annotated form writes the formula itself, including the empty clause "0".
    EXPECT_EQ(out.str(), "p cnf 2 2\na 1 0\nd 2 1 0\n0\n1 2 0\n");
    unsat.solve();  // an empty clause: UNSAT
    out.str("");
    unsat.writeDQBF(out, true);
    EXPECT_EQ(out.str(), "c Original formula is UNSAT\np cnf 1 2\ne 1 0\n1 0\n-1 0\n");
}

TEST(Writer, GeneralFormWritesDeletedIndicesAsEmptyDLines)
{
    Henkinsolver solver;
    read(solver, "a 3 1 0\nd 5 3 0\n-5 1 0\n");
    std::ostringstream out;
    solver.writeDQBF(out, true);
    // Universals are written sorted ("a 1 3" from "a 3 1"). The unused indices 2 and 4 become
    // empty 'd' lines, and the header counts all 5.
    EXPECT_EQ(out.str(), "p cnf 5 1\na 1 3 0\nd 2 0\nd 4 0\nd 5 3 0\n-5 1 0\n");
}

TEST(Writer, FailedStreamIsAnError)
{
    Henkinsolver solver;
    std::ostringstream out;
    // The badbit is set before writing, and writeDQBF must report that as a UserError.
    out.setstate(std::ios::badbit);
    EXPECT_THROW(solver.writeDQBF(out, false), UserError);
}

// A random formula in the reader's full syntax, with the prefix and clauses
// it must produce.
struct RandomFormula {
    std::string text;
    // This vector and deps are indexed by variable, with index 0 unused. Both are trimmed after
    // the last used index.
    std::vector<char> kind;  // per variable 1..n: 'A', 'E' or '-'
    std::vector<Set> deps;
    Clauses clauses;
};

// Declares 1 to 12 variables in shuffled order, each as 'a', 'e', 'd' or not at all. An 'e' gets
// every universal declared before it, and a 'd' gets a random subset of them.
RandomFormula randomFormula(std::mt19937& random)
{
    RandomFormula f;
    const unsigned n = 1 + random() % 12;
    f.kind.assign(n + 1, '-');
    f.deps.assign(n + 1, Set{});
    std::vector<unsigned> order(n);
    for (unsigned i = 0; i < n; ++i) order[i] = i + 1;
    std::shuffle(order.begin(), order.end(), random);
    std::vector<unsigned> universals;
    std::ostringstream text;
    // The header, when written, always claims 0 clauses. The expected clauses still include every
    // one that follows, so the count in the header is not a limit.
    if (random() % 2) text << "p cnf " << n << " 0\n";
    for (const unsigned v : order) {
        switch (random() % 4) {
        case 0:
            text << "a " << v << " 0\n";
            f.kind[v] = 'A';
            universals.push_back(v);
            break;
        case 1:
            text << "e " << v << " 0\n";
            f.kind[v] = 'E';
            f.deps[v].insert(universals.begin(), universals.end());
            break;
        case 2: {
            text << "d " << v;
            f.kind[v] = 'E';
            for (const unsigned u : universals)
                if (random() % 2) {
                    text << ' ' << u;
                    f.deps[v].insert(u);
                }
            text << " 0\n";
            break;
        }
        default:
            break;  // undeclared: deleted, or free when a clause uses it
        }
    }
    const unsigned num_clauses = random() % 8;
    for (unsigned c = 0; c < num_clauses; ++c) {
        Henkinsolver::Clause cl;
        // Lengths run from 0 to 3, so empty clauses occur. A variable may repeat within a clause,
        // and the repeats are expected to be kept.
        const unsigned length = random() % 4;
        for (unsigned i = 0; i < length; ++i) {
            const unsigned v = 1 + random() % n;
            const bool negated = random() % 2;
            cl.push_back(varToLit(v, negated));
            text << (negated ? "-" : "") << v << ' ';
            if (f.kind[v] == '-') f.kind[v] = 'E';  // free variables become existential
        }
        text << "0\n";
        f.clauses.push_back(cl);
    }
    f.text = text.str();
    // An input without any line of the formula is refused; a header is enough.
    if (f.text.empty()) f.text = "p cnf " + std::to_string(n) + " 0\n";
    // The tables end at the largest index used.
    while (f.kind.size() > 1 && f.kind.back() == '-') {
        f.kind.pop_back();
        f.deps.pop_back();
    }
    return f;
}

TEST(RoundTrip, ReadWriteReadKeepsPrefixAndClauses)
{
    // The seed is fixed, so the 500 formulas are the same on every run.
    std::mt19937 random(4711);
    for (int round = 0; round < 500; ++round) {
        const RandomFormula f = randomFormula(random);
        Henkinsolver first;
        read(first, f.text);
        ASSERT_EQ(first.maxIndex() + 1, f.kind.size()) << f.text;
        for (unsigned v = 1; v < f.kind.size(); ++v) {
            const char kind = first.isUniversal(v) ? 'A' : first.isExistential(v) ? 'E' : '-';
            ASSERT_EQ(kind, f.kind[v]) << "variable " << v << " in\n" << f.text;
            if (kind == 'E') {
                ASSERT_EQ(first.getDependencies(v), f.deps[v]) << f.text;
            }
        }
        ASSERT_EQ(first.getClauses(), f.clauses) << f.text;

        std::ostringstream written;
        // The general, unannotated form is written, so the second read sees the formula itself
        // rather than a verdict.
        first.writeDQBF(written, false);
        Henkinsolver second;
        read(second, written.str());
        ASSERT_EQ(second.maxIndex(), first.maxIndex()) << written.str();
        for (unsigned v = 1; v <= first.maxIndex(); ++v) {
            ASSERT_EQ(second.isUniversal(v), first.isUniversal(v)) << written.str();
            // A deleted index comes back as an existential without dependencies.
            ASSERT_TRUE(second.isUniversal(v) || second.isExistential(v)) << written.str();
            if (first.isExistential(v)) {
                ASSERT_EQ(second.getDependencies(v), first.getDependencies(v));
            }
            if (first.isDeleted(v)) {
                ASSERT_TRUE(second.getDependencies(v).empty());
            }
        }
        ASSERT_EQ(second.getClauses(), first.getClauses()) << written.str();
    }
}

TEST(AutoOutfile, CutsOnlyTheExtensionOfTheFileName)
{
    // Only an extension of the final path component is cut. A name without one, a dot in a
    // directory, or a leading dot of a hidden name just gets "_pre.dqdimacs" appended. From
    // "f.dqdimacs.gz" only ".gz" goes.
    EXPECT_EQ(autoOutfileName("f.dqdimacs"), "f_pre.dqdimacs");
    EXPECT_EQ(autoOutfileName("dir/f.dqdimacs.gz"), "dir/f.dqdimacs_pre.dqdimacs");
    EXPECT_EQ(autoOutfileName("formula"), "formula_pre.dqdimacs");
    EXPECT_EQ(autoOutfileName("some.dir/formula"), "some.dir/formula_pre.dqdimacs");
    EXPECT_EQ(autoOutfileName("./formula"), "./formula_pre.dqdimacs");
    EXPECT_EQ(autoOutfileName("dir/.hidden"), "dir/.hidden_pre.dqdimacs");
}

}  // namespace
