// The tamis library through its interface: job life cycle, the clause store
// as the clause iterator shows it, single techniques with the others switched
// off, and the option table. Verdicts on random formulas are checked against
// the oracle by oracle_check; these cases pin down the behaviours one by one.
#include "tamis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <fstream>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Clauses = std::vector<std::vector<int>>;

// Restores every option default after a test changed some.
class Tamis : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* name;
        int def;
        tamis_first_option();
        while (tamis_next_option(&name, &def, nullptr, nullptr)) defaults[name] = def;
    }

    void TearDown() override { restoreDefaults(); }

    void restoreDefaults()
    {
        for (const auto& option : defaults) tamis_set_option_val(option.first.c_str(), option.second);
    }

    static void set(const std::map<std::string, int>& options)
    {
        for (const auto& option : options) ASSERT_TRUE(tamis_set_option_val(option.first.c_str(), option.second));
    }

    // Switches off every technique but units, pure literals and the clause
    // store's own subsumption and strengthening.
    static void onlyTheStore()
    {
        set({{"bce", 0}, {"ble", 0}, {"eq", 0}, {"ve", 0}, {"exp", 0}, {"hte", 0}, {"cce", 0}, {"hbce", 0}});
    }

    // Opens a job; prefix entries are +v (existential) and -v (universal).
    static void load(int num_vars, const std::vector<int>& prefix, const Clauses& clauses)
    {
        tamis_init(num_vars, clauses.empty() ? 1 : static_cast<int>(clauses.size()));
        for (const int lit : prefix) tamis_quantify(lit);
        for (const auto& clause : clauses) {
            for (const int lit : clause) tamis_add(lit);
            tamis_add(0);
        }
    }

    static int decide(int num_vars, const std::vector<int>& prefix, const Clauses& clauses)
    {
        load(num_vars, prefix, clauses);
        int res = tamis_preprocess();
        if (res == 0) res = tamis_solve();
        tamis_release();
        return res;
    }

    // The stored clauses, each as a set of literals.
    static std::set<std::set<int>> stored()
    {
        std::set<std::set<int>> res;
        std::set<int> clause;
        int lit;
        tamis_first_clause();
        while (tamis_next_clause_lit(&lit)) {
            if (lit) {
                clause.insert(lit);
            } else {
                res.insert(clause);
                clause.clear();
            }
        }
        return res;
    }

    // Everything written to a temporary stream so far.
    static std::string contents(FILE* file)
    {
        fflush(file);
        rewind(file);
        std::string text;
        for (int ch; (ch = fgetc(file)) != EOF;) text += static_cast<char>(ch);
        return text;
    }

    std::map<std::string, int> defaults;
};

const char* const limit_names[] = {"fwmaxoccs",   "fwmax1size",  "fwmax2size",  "bwmaxoccs",
                                   "bwmax1size",  "bwmax2size",  "blkmax1occs", "blkmax2occs",
                                   "blkmax1size", "blkmax2size", "elimoccs",    "elimsize"};
const int limit_defaults[] = {32, 32, 64, 16, 16, 32, 32, 16, 32, 16, 32, 32};

TEST_F(Tamis, JobsDecideSmallFormulas)
{
    struct Case {
        const char* what;
        int num_vars;
        std::vector<int> prefix;
        Clauses clauses;
        int expected;
    };
    const Case cases[] = {
        {"a lone 0 is the empty clause", 2, {1, 2}, {{1, 2}, {}}, 20},
        {"a clause of universal literals only", 2, {-1, 2}, {{-1}, {1, 2}}, 20},
        {"the first declaration wins: 1 stays universal", 2, {-1, 1, 2}, {{1}, {-1, 2}}, 20},
        {"undeclared variables are outermost existentials", 2, {-1}, {{1, 2}, {-1, -2}}, 20},
        {"an inner existential can follow the universal", 2, {-1, 2}, {{1, 2}, {-1, -2}}, 10},
        {"universal pure literals are set false", 3, {-1, 2, -3}, {{1, 2, 3}, {-2, 3}}, 20},
        {"an existential formula", 4, {1, 2, 3, 4}, {{1, 2}, {-1, 2}, {1, -2}, {-1, -2, 3}, {3, 4}, {-3, -4}}, 10},
    };
    for (const Case& c : cases) EXPECT_EQ(decide(c.num_vars, c.prefix, c.clauses), c.expected) << c.what;
}

TEST_F(Tamis, PreprocessWithoutClausesIsSatisfiable)
{
    tamis_init(3, 1);
    tamis_quantify(-1);
    tamis_quantify(2);
    EXPECT_EQ(tamis_preprocess(), 10);
    tamis_release();
}

// Universal variables that no technique removes: preprocessing leaves the
// formula undecided, DepQBF decides it, and without DepQBF nothing does.
TEST_F(Tamis, UndecidedFormulasGoToDepQBF)
{
    // forall 1 2, exists 3: 3 is 1 xor 2.
    const Clauses clauses = {{1, 2, -3}, {1, -2, 3}, {-1, 2, 3}, {-1, -2, -3}};
    onlyTheStore();
    load(3, {-1, -2, 3}, clauses);
    EXPECT_EQ(tamis_preprocess(), 0);
    EXPECT_EQ(tamis_solve(), 10);
    tamis_release();

    set({{"depqbf", 0}});
    load(3, {-1, -2, 3}, clauses);
    EXPECT_EQ(tamis_preprocess(), 0);
    EXPECT_EQ(tamis_solve(), 0);
    tamis_release();
}

TEST_F(Tamis, SecondJobSharesNothingWithTheFirst)
{
    EXPECT_EQ(decide(2, {-1, 2}, {{-1}, {1, 2}}), 20);
    EXPECT_EQ(decide(4, {1, -2, 3}, {{1, 2, 3}, {-1, -2, 3}, {4, -3}}), 10);
    EXPECT_EQ(decide(2, {-1, 2}, {{-1}, {1, 2}}), 20);
}

// The clause store as tamis_add leaves it, before any preprocessing.
TEST_F(Tamis, ClauseStoreCleansSubsumesAndStrengthens)
{
    struct Case {
        const char* what;
        std::vector<int> prefix;
        Clauses clauses;
        std::set<std::set<int>> expected;
    };
    const Case cases[] = {
        {"repeats dropped, tautologies and duplicates not stored", {1, 2, 3, 4},
         {{1, 2, 2, 3}, {4, -4, 1}, {3, 1, 2}, {2, 3, 1, 1}},
         {{1, 2, 3}}},
        {"a subsumed clause is not stored", {1, 2, 3, 4}, {{1, 2}, {1, 2, 3}}, {{1, 2}}},
        {"a clause is strengthened by a stored one", {1, 2, 3, 4}, {{1, -2}, {1, 2, 3}}, {{1, -2}, {1, 3}}},
        {"universal literals inside the last existential are reduced", {1, -2, 3, -4}, {{1, 2, 4}, {3, 2, 4}},
         {{1}, {3, 2}}},
    };
    for (const Case& c : cases) {
        load(4, c.prefix, c.clauses);
        EXPECT_EQ(stored(), c.expected) << c.what;
        tamis_release();
    }
}

TEST_F(Tamis, EquivalentLiteralsAreSubstituted)
{
    // Variables 1 and 2 are equivalent; the parity clauses over 1, 3 and 4
    // keep both in use and give no further equivalence.
    const Clauses clauses = {{-1, 2}, {-2, 1}, {1, 3, 4}, {-2, -3, 4}, {2, -3, -4}, {-1, 3, -4}};
    struct Case {
        const char* what;
        std::vector<int> prefix;
        int result;  // of tamis_preprocess
    };
    const Case cases[] = {
        {"same existential scope: 2 is replaced by 1", {1, 2, 3, 4}, 0},
        {"outer universal 1, inner existential 2: 2 is replaced", {-1, 2, 3, 4}, 0},
        {"both universal: false", {-1, -2, 3, 4}, 20},
        {"inner universal equal to an outer existential: false", {2, -1, 3, 4}, 20},
    };
    onlyTheStore();
    set({{"eq", 1}, {"depqbf", 0}});
    for (const Case& c : cases) {
        load(4, c.prefix, clauses);
        EXPECT_EQ(tamis_preprocess(), c.result) << c.what;
        if (c.result == 0) {
            const std::set<std::set<int>> expected = {{1, 3, 4}, {-1, -3, 4}, {1, -3, -4}, {-1, 3, -4}};
            EXPECT_EQ(stored(), expected) << c.what;
        }
        tamis_release();
    }
}

TEST_F(Tamis, EquivalenceOfALiteralAndItsComplementIsFalse)
{
    onlyTheStore();
    // Without strengthening the four binary clauses stay binary.
    set({{"eq", 1}, {"bound", -1}, {"fwmax2size", 0}, {"bwmax1size", 0}});
    // 1 -> 2 -> -1 -> -2 -> 1.
    EXPECT_EQ(decide(3, {1, 2, 3}, {{-1, 2}, {-2, -1}, {1, -2}, {2, 1}, {1, 2, 3}, {-1, -2, -3}}), 20);
}

TEST_F(Tamis, LongClausesAreSplitIntoChains)
{
    onlyTheStore();
    set({{"split", 3}, {"depqbf", 0}});
    load(5, {1, 2, 3, 4, 5}, {{1, 2, 3, 4, 5}, {-1, -2, -3, -4, -5}});
    EXPECT_EQ(tamis_preprocess(), 0);
    const std::set<std::set<int>> expected = {
        {1, 2, -6}, {6, 3, -7}, {7, 4, 5}, {-1, -2, -8}, {8, -3, -9}, {9, -4, -5},
    };
    EXPECT_EQ(stored(), expected);
    tamis_release();

    // A clause of exactly the limit stays whole.
    set({{"split", 5}});
    load(5, {1, 2, 3, 4, 5}, {{1, 2, 3, 4, 5}, {-1, -2, -3, -4, -5}});
    EXPECT_EQ(tamis_preprocess(), 0);
    EXPECT_EQ(stored().size(), 2u);
    tamis_release();
}

TEST_F(Tamis, ExpansionIsBoundedByItsCostLimit)
{
    // forall 1, exists 2 3: the expansion of 1 is needed to decide.
    const Clauses clauses = {{1, 2, 3}, {-1, -2, 3}, {1, -3, 2}, {-1, -3, -2}, {2, 3}};
    set({{"depqbf", 0}, {"bce", 0}, {"ble", 0}, {"ve", 0}, {"hte", 0}, {"cce", 0}, {"eq", 0}});
    load(3, {-1, 2, 3}, clauses);
    EXPECT_NE(tamis_preprocess(), 0);
    tamis_release();

    set({{"axcess", -1}});
    load(3, {-1, 2, 3}, clauses);
    EXPECT_EQ(tamis_preprocess(), 0);
    tamis_release();
}

// (x u) and (-x u) imply the universal u: the formula is false, and variable
// elimination must not make u true. The limits keep forward and backward
// strengthening from finding the empty clause first.
TEST_F(Tamis, EliminationThatImpliesAUniversalLiteralIsFalse)
{
    set({{"bound", -1}, {"bwmax1size", 0}, {"fwmax2size", 0}, {"hte", 0}, {"cce", 0}, {"eq", 0}});
    EXPECT_EQ(decide(4, {-1, 2, 3, 4}, {{2, 1}, {-2, 1}, {-1, 3, 4}, {-1, -3, 4}, {-1, 3, -4}}), 20);
}

// A universal literal that only covered literal addition put into the
// extended clause must not be removed as an asymmetric blocked literal.
TEST_F(Tamis, AsymmetricBlockedLiteralsIgnoreCoveredLiterals)
{
    set({{"hble", 1}});
    EXPECT_EQ(decide(6, {-5, -6, 2, -3, 4, 1}, {{2, -6}, {-2, -4}, {4, 5}, {1, -5, 6}, {-1, -4}}), 20);
}

TEST_F(Tamis, OptionTable)
{
    tamis_init(1, 1);
    // The default bound replaces the twelve limits' own defaults.
    EXPECT_EQ(tamis_get_option_val("fwmaxoccs"), 1024);
    EXPECT_EQ(tamis_get_option_val("elimsize"), 1024);
    EXPECT_EQ(tamis_get_option_val("keep"), 1);

    EXPECT_TRUE(tamis_parse_option("--no-split"));
    EXPECT_EQ(tamis_get_option_val("split"), 3);
    EXPECT_TRUE(tamis_parse_option("--split"));
    EXPECT_EQ(tamis_get_option_val("split"), 4);
    EXPECT_TRUE(tamis_parse_option("--split=1"));  // capped at the minimum
    EXPECT_EQ(tamis_get_option_val("split"), 3);
    EXPECT_TRUE(tamis_parse_option("--bound=-1"));
    for (int i = 0; i < 12; ++i) EXPECT_EQ(tamis_get_option_val(limit_names[i]), limit_defaults[i]) << limit_names[i];
    EXPECT_TRUE(tamis_parse_option("-v"));
    EXPECT_EQ(tamis_get_option_val("verbose"), 1);
    EXPECT_FALSE(tamis_parse_option("--no-such-option"));
    tamis_release();

    EXPECT_FALSE(tamis_set_option_val("split", 2));
    EXPECT_FALSE(tamis_set_option_val("nonsense", 1));
    EXPECT_TRUE(tamis_set_option_val("axcess", -5));
    tamis_init(1, 1);
    EXPECT_EQ(tamis_get_option_val("axcess"), -5);
    EXPECT_EQ(tamis_get_option_val("verbose"), 0);  // every job starts from the defaults
    tamis_release();
}

TEST_F(Tamis, ReinitOptionRestoresOnlyTheNamedDefault)
{
    set({{"axcess", -5}});
    tamis_init(1, 1);
    EXPECT_TRUE(tamis_parse_option("--split=100"));
    EXPECT_TRUE(tamis_parse_option("--axcess=3"));
    EXPECT_TRUE(tamis_parse_option("-v"));

    EXPECT_TRUE(tamis_reinit_option("split"));
    EXPECT_EQ(tamis_get_option_val("split"), 512);
    EXPECT_EQ(tamis_get_option_val("axcess"), 3);
    EXPECT_EQ(tamis_get_option_val("verbose"), 1);
    // The default set before tamis_init, not the built-in one.
    EXPECT_TRUE(tamis_reinit_option("axcess"));
    EXPECT_EQ(tamis_get_option_val("axcess"), -5);
    // A limit gets its own default back, not the bound's value.
    EXPECT_TRUE(tamis_reinit_option("fwmax2size"));
    EXPECT_EQ(tamis_get_option_val("fwmax2size"), 64);
    EXPECT_EQ(tamis_get_option_val("fwmaxoccs"), 1024);

    EXPECT_FALSE(tamis_reinit_option("no-such-option"));
    EXPECT_FALSE(tamis_reinit_option("spli"));
    tamis_release();
}

// A bound copies into the twelve limits, and -1 gives them back their
// defaults, whether the bound comes from the defaults or from an option word.
TEST_F(Tamis, BoundSetsOrRestoresTheTwelveLimits)
{
    struct Case {
        const char* what;
        std::map<std::string, int> defaults;
        const char* word;  // applied after tamis_init, or null
        std::vector<int> expected;
    };
    const std::vector<int> own(std::begin(limit_defaults), std::end(limit_defaults));
    std::vector<int> own_but_fwmax2size = own;
    own_but_fwmax2size[2] = 5;
    const Case cases[] = {
        {"--bound=7 copies", {}, "--bound=7", std::vector<int>(12, 7)},
        {"a default bound of -1 at tamis_init", {{"bound", -1}}, nullptr, own},
        {"--bound=-1 restores a changed default", {{"fwmax2size", 5}}, "--bound=-1", own_but_fwmax2size},
        {"--bound=-2 is capped at -1", {}, "--bound=-2", own},
        {"--no-bound is -1", {{"bound", 9}}, "--no-bound", own},
    };
    for (const Case& c : cases) {
        set(c.defaults);
        tamis_init(1, 1);
        if (c.word) {
            EXPECT_TRUE(tamis_parse_option(c.word)) << c.what;
        }
        std::vector<int> limits;
        for (const char* name : limit_names) limits.push_back(tamis_get_option_val(name));
        EXPECT_EQ(limits, c.expected) << c.what;
        tamis_release();
        restoreDefaults();
    }
}

TEST_F(Tamis, PartialAssignmentOfTheOutermostBlock)
{
    set({{"partial-assignment", 1}});
    // exists 1 2, forall 3, exists 4: 1 must be true, 2 false.
    load(4, {1, 2, -3, 4}, {{1}, {-2, 3, 4}, {-2, -4}, {1, 2, 3, 4}});
    const int res = tamis_preprocess();
    if (res == 0) {
        EXPECT_EQ(tamis_solve(), 10);
    }
    EXPECT_EQ(tamis_getvalue(1), 1);
    EXPECT_EQ(tamis_getvalue(3), 0);  // not in the outermost block
    tamis_release();
}

// The stand-alone reader: embedded options before the header, a prefix and
// clauses; the printer writes the formula back.
TEST_F(Tamis, ReaderAndPrinter)
{
    char name[] = "/tmp/tamis-test-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    struct Case {
        const char* text;
        int ok;
        const char* printed;
    };
    const Case cases[] = {
        {"c --split=7\nc a comment\np cnf 3 2\na 1 0\ne 2 3 0\n1 2 0\n-2 3 0\n", 1,
         "p cnf 3 2\na 1 0\ne 2 3 0\n1 2 0\n-2 3 0\n"},
        {"p cnf 2 1\n1 2 0\n", 1, "p cnf 2 1\ne 1 2 0\n1 2 0\n"},
        {"p cnf 2 2\n1 2 0\n", 0, nullptr},      // fewer clauses than announced
        {"p cnf 2 1\na -1 0\n2 0\n", 0, nullptr},  // negative number in a prefix line
        {"p cnf 2 1\n1 3 0\n", 0, nullptr},       // literal above the header's count
    };
    for (const Case& c : cases) {
        {
            std::ofstream out(name);
            out << c.text;
        }
        EXPECT_EQ(tamis_parse_file(name), c.ok) << c.text;
        if (c.ok) {
            if (c.text[0] == 'c') {
                EXPECT_EQ(tamis_get_option_val("split"), 7);
            }
            FILE* printed = tmpfile();
            tamis_print(printed);
            EXPECT_EQ(contents(printed), c.printed) << c.text;
            fclose(printed);
        }
        tamis_release();
    }
    std::remove(name);
}

TEST_F(Tamis, TraceWritesTheClauseUnderConstructionOnce)
{
    FILE* trace = tmpfile();
    ASSERT_NE(trace, nullptr);
    load(3, {1, 2, 3}, {{1, 2}});

    for (const int lit : {2, -1, 2, 1, -1, 2}) tamis_add(lit);
    tamis_trace_lits();  // no stream yet: writes nothing
    tamis_set_trace(trace);
    tamis_trace_lits();
    tamis_add(0);
    EXPECT_EQ(contents(trace), "2 -1 1 ");

    // The trace leaves no mark behind: a repeat of (1 2) is still found as
    // a duplicate and not stored.
    for (const int lit : {2, 1, 2}) tamis_add(lit);
    tamis_trace_lits();
    tamis_add(0);
    EXPECT_EQ(contents(trace), "2 -1 1 2 1 ");
    int clauses = 0, lit;
    tamis_first_clause();
    while (tamis_next_clause_lit(&lit)) clauses += !lit;
    EXPECT_EQ(clauses, 1);
    tamis_release();

    // The stream belongs to the job it was set in.
    load(3, {1, 2, 3}, {});
    tamis_add(3);
    tamis_trace_lits();
    tamis_add(0);
    tamis_release();
    EXPECT_EQ(contents(trace), "2 -1 1 2 1 ");
    fclose(trace);
}

// Copies on the clause stack outlive the clauses they were taken from, and
// tamis_release frees them: it checks that the byte count is back at 0.
TEST_F(Tamis, ClauseStackKeepsCopies)
{
    unsetenv("LEAK");
    onlyTheStore();
    load(4, {1, -2, 3, 4}, {{1, 2, 3}, {-1, 3}});
    EXPECT_EQ(tamis_save_clauses(), 2);
    for (const int lit : {4, -4, 3, 4}) tamis_add(lit);
    EXPECT_EQ(tamis_save_lits(), 3);
    tamis_add(0);
    // Pure literals decide the formula and delete every clause.
    EXPECT_EQ(tamis_preprocess(), 10);
    EXPECT_TRUE(stored().empty());

    struct Saved {
        std::vector<int> lits;
        int tautology;
    };
    const Saved expected[] = {{{1, 2, 3, 0}, 0}, {{-1, 3, 0}, 0}, {{4, -4, 3, 4, 0}, 1}};
    for (int i = 0; i < 3; ++i) {
        std::vector<int> lits(8, 99);
        int tautology = -1;
        const int length = tamis_saved_clause(i, lits.data(), &tautology);
        ASSERT_EQ(length + 1, static_cast<int>(expected[i].lits.size())) << i;
        lits.resize(static_cast<size_t>(length) + 1);
        EXPECT_EQ(lits, expected[i].lits) << i;
        EXPECT_EQ(tautology, expected[i].tautology) << i;
        EXPECT_EQ(tamis_saved_clause(i, nullptr, nullptr), length) << i;
    }
    EXPECT_EQ(tamis_saved_clause(3, nullptr, nullptr), -1);
    EXPECT_EQ(tamis_saved_clause(-1, nullptr, nullptr), -1);
    tamis_release();

    // The stored empty clause copies as a clause of length 0; the next job
    // starts with an empty clause stack.
    load(2, {1, 2}, {{}});
    EXPECT_EQ(tamis_save_clauses(), 1);
    int lits[1] = {99}, tautology = -1;
    EXPECT_EQ(tamis_saved_clause(0, lits, &tautology), 0);
    EXPECT_EQ(lits[0], 0);
    EXPECT_EQ(tautology, 0);
    tamis_release();
}

}  // namespace

namespace {

int foreign_alarms;
void foreignAlarm(int) { foreign_alarms++; }

}  // namespace

// The progress line ticks while shown, ends erased, and leaves the handler
// and interval timer of its caller as they were.
TEST(TamisProgress, TicksAndRestoresTheCallersTimer)
{
    struct sigaction mine {};
    mine.sa_handler = foreignAlarm;
    sigemptyset(&mine.sa_mask);
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGALRM, &mine, &before), 0);
    struct itimerval theirs {};
    theirs.it_value.tv_sec = 3600;
    ASSERT_EQ(setitimer(ITIMER_REAL, &theirs, nullptr), 0);

    volatile int counter = 41;
    testing::internal::CaptureStdout();
    tamis_start_progress("rounds", &counter);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    counter = 42;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    tamis_clear_progress();
    const std::string shown = testing::internal::GetCapturedStdout();

    EXPECT_NE(shown.find("c [tamis] rounds 42"), std::string::npos);
    EXPECT_EQ(shown.substr(shown.size() - 72), "\r" + std::string(70, ' ') + "\r");
    struct sigaction now {};
    sigaction(SIGALRM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, foreignAlarm);
    struct itimerval left {};
    getitimer(ITIMER_REAL, &left);
    EXPECT_GT(left.it_value.tv_sec, 3000);
    EXPECT_EQ(foreign_alarms, 0);

    const struct itimerval off {};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &before, nullptr);
}
