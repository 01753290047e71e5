// Skolem-function certificates (--skolem) and the ABC pass (--abc) as users
// see them: files written or not, their layout, every error, and certificates
// that an independent checker accepts.
#include "run_corvel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string kSat = "p cnf 4 2\na 1 2 0\nd 3 1 0\nd 4 2 0\n-1 3 4 0\n2 -4 0\n";
const std::string kUnsat = "p cnf 3 2\na 1 0\ne 2 0\na 3 0\n1 2 3 0\n-2 -3 0\n";

// The checker's verdict on a certificate: 0 valid, 1 invalid, 2/3 trouble.
int certcheck(const std::string& formula, const std::string& certificate)
{
    return shell(tool("dqbf-certcheck") + " " + formula + " " + certificate + " > /dev/null 2>&1");
}

// Header line "aig M I L O A" of a binary AIGER file: the output count.
unsigned aigerOutputs(const std::string& content)
{
    std::istringstream in(content);
    std::string word;
    unsigned m = 0, i = 0, l = 0, o = 0;
    in >> word >> m >> i >> l >> o;
    EXPECT_EQ(word, "aig");
    return o;
}

TEST(Skolem, SatisfiableFormulasGetACheckedCertificateCoveringEveryIndex)
{
    TempDir dir;
    const struct {
        std::string formula;
        unsigned outputs;  // o_0 .. o_V
        bool checkable;    // the checker insists on a header covering every variable
    } cases[] = {
        {kSat, 5, true},
        // The header announces more variables than occur: outputs up to V.
        {"p cnf 7 2\na 1 2 0\nd 3 1 0\nd 4 2 0\n-1 3 4 0\n2 -4 0\n", 8, true},
        // ... or fewer: outputs up to the largest variable used.
        {"p cnf 2 2\na 1 2 0\nd 3 1 0\nd 4 2 0\n-1 3 4 0\n2 -4 0\n", 5, false},
        // No header, a free variable, no clause at all.
        {"a 1 0\ne 2 0\n-1 2 3 0\n1 -2 0\n", 4, false},
        {"p cnf 2 0\na 1 0\ne 2 0\n", 3, true},
        // A QBF finished by the QBF stage.
        {"p cnf 4 3\ne 1 0\na 2 0\ne 3 4 0\n1 2 3 0\n-2 -3 0\n-1 4 0\n", 5, true},
    };
    for (const auto& c : cases) {
        const std::string formula = dir.write("f.dqdimacs", c.formula);
        const std::string certificate = dir.path() + "/s.aig";
        ::unlink(certificate.c_str());
        const RunResult run = runCorvel({"-q", "--skolem", certificate, formula});
        ASSERT_EQ(run.status, 10) << c.formula << run.err;
        EXPECT_EQ(run.err, "");
        const std::string content = readFile(certificate);
        EXPECT_EQ(aigerOutputs(content), c.outputs) << c.formula;
        EXPECT_NE(content.find(" o_" + std::to_string(c.outputs - 1) + "\n"), std::string::npos);
        EXPECT_NE(content.find("c\nSkolem functions for " + formula + "\n"), std::string::npos);
        if (c.checkable && !toolsDir().empty()) {
            EXPECT_EQ(certcheck(formula, certificate), 0) << c.formula;
        }
    }
}

// A random formula whose graph reduction merges nodes into equivalent ones
// that mention variables already removed from the matrix: the unit and pure
// detection must not take them for variables of the formula, and the
// certificate must pass the checker's structural test of the dependency sets
// as well as its semantic one.
TEST(Skolem, ReductionLeavesNoRemovedVariableInTheCertificate)
{
    if (toolsDir().empty()) GTEST_SKIP() << "the checker is not available";
    TempDir dir;
    const std::string formula = dir.write("f.dqdimacs",
    "p cnf 16 25\n"
    "a 5 11 10 1 7 13 0\n"
    "d 2 5 11 0\n"
    "d 3 1 5 7 10 11 13 0\n"
    "d 4 5 7 11 13 0\n"
    "d 6 5 7 11 13 0\n"
    "d 8 1 10 11 13 0\n"
    "d 9 5 10 13 0\n"
    "d 12 7 10 0\n"
    "d 14 5 11 0\n"
    "d 15 1 5 7 10 0\n"
    "d 16 1 5 7 10 13 0\n"
    "1 6 -16 0\n"
    "-6 -11 13 0\n"
    "6 -9 12 0\n"
    "1 8 -15 0\n"
    "-3 -13 -16 0\n"
    "-5 -12 13 0\n"
    "2 -4 -7 0\n"
    "4 -9 -16 0\n"
    "13 15 -16 0\n"
    "-5 14 -15 0\n"
    "-3 -12 -13 0\n"
    "3 -8 -12 0\n"
    "1 4 -16 0\n"
    "4 -7 -13 0\n"
    "6 12 14 0\n"
    "1 8 -16 0\n"
    "-2 8 15 0\n"
    "2 -3 12 0\n"
    "2 7 9 0\n"
    "5 8 -10 0\n"
    "-4 8 -15 0\n"
    "12 13 -15 0\n"
    "1 4 8 0\n"
    "1 10 -16 0\n"
    "-7 -9 -16 0\n");
    const std::string certificate = dir.path() + "/s.aig";
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"--preprocess", "0"}, {"--preprocess", "0", "--unitpure", "0"}}) {
        std::vector<std::string> args{"-q", "--skolem", certificate};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(formula);
        ::unlink(certificate.c_str());
        const RunResult run = runCorvel(args);
        ASSERT_EQ(run.status, 10) << options.size() << run.err;
        EXPECT_EQ(certcheck(formula, certificate), 0) << options.size();
    }
}

// Under --quiet the report goes to standard error, beside the verdict.
TEST(Skolem, FactoringReportsEachVariableAlsoWhenQuiet)
{
    TempDir dir;
    const std::string formula = dir.write("f", "p cnf 4 4\na 1 2 0\nd 3 1 0\nd 4 2 0\n-1 3 0\n1 -3 0\n-2 4 0\n2 -4 0\n");
    const std::string certificate = dir.path() + "/s.aig";
    // Without preprocessing, which would decide the formula on its own.
    const RunResult run =
        runCorvel({"-q", "--preprocess", "0", "--skolem-factor", "1", "--skolem", certificate, formula});
    ASSERT_EQ(run.status, 10) << run.err;
    EXPECT_TRUE(std::regex_match(run.err, std::regex("((Factoring successful: |Factoring failed\\.)[0-9]+ nodes instead "
                                                     "of [0-9]+\n)+")))
        << run.err;
    EXPECT_EQ(run.out.rfind("SAT\nTotal time ", 0), 0u) << run.out;
    if (!toolsDir().empty()) {
        EXPECT_EQ(certcheck(formula, certificate), 0);
    }
}

TEST(Skolem, UnsatisfiableFormulaWritesNoFile)
{
    TempDir dir;
    const std::string certificate = dir.path() + "/s.aig";
    const RunResult run = runCorvel({"-q", "--skolem", certificate, dir.write("u", kUnsat)});
    EXPECT_EQ(run.status, 20);
    EXPECT_EQ(run.out.rfind("UNSAT\n", 0), 0u);
    EXPECT_FALSE(std::ifstream(certificate).good());
}

// The verdict line is out as soon as it is printed, in a file or a pipe as on
// a terminal: a time limit reached while the certificate is being made ends
// the run with 99 after it. Here the limit's signal comes while the program
// waits to open the Skolem file, a named pipe that nobody reads.
TEST(Skolem, TheVerdictStandsWhenTheTimeLimitCutsTheCertificateShort)
{
    TempDir dir;
    const std::string pipe = dir.path() + "/s.aig";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    RunningCorvel corvel({"-q", "--timeout", "1000", "--skolem", pipe, dir.write("f", kSat)});
    const auto give_up = std::chrono::steady_clock::now() + hangGuard(0);
    while (corvel.outputSoFar().find("SAT\n") == std::string::npos && std::chrono::steady_clock::now() < give_up)
        ::usleep(10000);
    ASSERT_EQ(::kill(corvel.pid(), SIGUSR1), 0);
    const RunResult run = corvel.wait();
    EXPECT_EQ(run.status, 99) << run.err;
    EXPECT_EQ(run.out, "SAT\nTIMEOUT! Aborting the solution process.\n");
}

TEST(Skolem, FilesThatCannotBeWrittenAreErrors)
{
    TempDir dir;
    // Found before solving, whatever the verdict would be; no file is made.
    const std::string no_dir = dir.path() + "/no/such/s.aig";
    const std::pair<std::string, std::string> cases[] = {
        {no_dir, "Could not open file " + no_dir + " for writing!"},
        {dir.path(), "Could not open file " + dir.path() + " for writing!"},
        {"", "The Skolem file name is empty"},
    };
    for (const std::string& formula : {dir.write("f", kSat), dir.write("u", kUnsat)})
        for (const auto& [name, message] : cases) {
            const RunResult run = runCorvel({"-q", "--skolem", name, formula});
            EXPECT_EQ(run.status, 255) << name;
            EXPECT_EQ(run.out, "") << name;
            EXPECT_EQ(run.err, "[ERROR] " + message + "\n");
        }

    // Opening works, writing does not.
    const RunResult full = runCorvel({"-q", "--skolem", "/dev/full", dir.write("f", kSat)});
    EXPECT_EQ(full.status, 255);
    EXPECT_EQ(full.err.rfind("[ERROR] Could not write the Skolem functions", 0), 0u) << full.err;
}

// A Skolem file that is a link to another file, not yet there, is written
// through the link, beside the output file.
TEST(Skolem, ALinkToAnotherFileIsWrittenThrough)
{
    TempDir dir;
    const std::string formula = dir.write("in.dqdimacs", kSat);
    ASSERT_EQ(::symlink("other.aig", (dir.path() + "/cert.aig").c_str()), 0);
    const std::string output = dir.path() + "/pre.dqdimacs";
    const RunResult run =
        runCorvel({"-q", "--gate", "0", "--outfile", output, "--skolem", dir.path() + "/cert.aig", formula});
    EXPECT_EQ(run.status, 10) << run.err;
    EXPECT_EQ(readFile(output).rfind("c Created from '" + formula + "' by preprocessing\n", 0), 0u);
    const std::string certificate = dir.path() + "/other.aig";
    EXPECT_EQ(readFile(certificate).rfind("aig ", 0), 0u);
    if (!toolsDir().empty()) {
        EXPECT_EQ(certcheck(formula, certificate), 0);
    }
}

// Shell text for the stand-ins for ABC: the names that the script argument
// (the last one) reads and writes.
const std::string kAbcFiles = "for s; do :; done; in=${s#read }; in=${in%%;*}; out=${s##*write }; out=${out%;}; ";

// A stand-in for ABC that records its arguments, one per line, and writes
// the file it reads back unchanged; it fails when the file it is to write
// exists already.
std::string recordingAbc(const TempDir& dir)
{
    const std::string script = dir.write("abc.sh", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" +
                                                        dir.path() + "/args\"\n" + kAbcFiles +
                                                        "test ! -e \"$out\" || exit 7\ncp \"$in\" \"$out\"\n");
    ::chmod(script.c_str(), 0755);
    return script;
}

// Files that ABC's working copies left in a directory.
std::vector<std::string> leftoverCopies(const std::string& dir)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().rfind(".corvel-abc-", 0) == 0) found.push_back(entry.path());
    return found;
}

TEST(Abc, RunsTheCommandWithoutAShellFromACopyToAFreshFile)
{
    TempDir dir;
    const std::string script = recordingAbc(dir);
    const std::string formula = dir.write("f", kSat);
    // Whatever the Skolem file's extension, the working files say binary
    // AIGER, by which ABC chooses the format.
    for (const std::string name : {"s.aig", "s.aag", "s"}) {
        const std::string certificate = dir.path() + "/" + name;
        const RunResult run = runCorvel({"-q", "--skolem", certificate, "--abc", script + " -x  extra", formula});
        ASSERT_EQ(run.status, 10) << name << run.err;
        EXPECT_EQ(run.err, "") << name;
        const std::string working = dir.path() + "/\\.corvel-abc-[A-Za-z0-9-]+\\.aig";
        std::smatch files;
        const std::string args = readFile(dir.path() + "/args");
        ASSERT_TRUE(std::regex_match(args, files,
                                     std::regex("-x\nextra\n-q\nread (" + working +
                                                "); rewrite; dc2; rewrite; rewrite; dc2; write (" + working + ");\n")))
            << args;
        EXPECT_NE(files[1], files[2]);
        EXPECT_EQ(leftoverCopies(dir.path()), std::vector<std::string>{});
        if (!toolsDir().empty()) {
            EXPECT_EQ(certcheck(formula, certificate), 0) << name;
        }
    }

    // Not run for an unsatisfiable formula.
    ::unlink((dir.path() + "/args").c_str());
    EXPECT_EQ(runCorvel({"-q", "--skolem", dir.path() + "/s.aig", "--abc", script, dir.write("u", kUnsat)}).status,
              20);
    EXPECT_FALSE(std::ifstream(dir.path() + "/args").good());
}

// Whatever goes wrong once the verdict is out, the run keeps it and its exit
// status, and the certificate stays as it was written.
TEST(Abc, FailingRunsLeaveTheCertificateUnminimised)
{
    TempDir dir;
    const std::string formula = dir.write("f", kSat);
    const std::string plain = dir.path() + "/plain.aig";
    ASSERT_EQ(runCorvel({"-q", "--skolem", plain, formula}).status, 10);
    const struct {
        const char* name;
        std::string script;
        std::string reason;
    } cases[] = {
        // An interpreter that is missing: the script can be found before
        // solving, but exec fails.
        {"unstartable", "#!/no/such/interpreter\n", "Could not run the ABC command '"},
        {"fails", "#!/bin/sh\nexit 3\n", "exit status 3"},
        {"dies", "#!/bin/sh\n" + kAbcFiles + "cp \"$in\" \"$out\"; kill -9 $$\n", "killed by signal 9"},
        // ABC does this when it cannot read the file: it says so, writes
        // nothing and exits with 0.
        {"silent", "#!/bin/sh\necho cannot read\n", "it wrote no output file"},
        {"garbage", "#!/bin/sh\n" + kAbcFiles + "echo garbage > \"$out\"\n",
         "its output is no valid binary AIGER file: no binary AIGER header"},
        {"truncated", "#!/bin/sh\n" + kAbcFiles + "head -c 20 \"$in\" > \"$out\"\n",
         "its output is no valid binary AIGER file: "},
        {"other_outputs", "#!/bin/sh\n" + kAbcFiles + "printf 'aig 0 0 0 1 0\\n1\\no0 o_0\\n' > \"$out\"\n",
         "its output has other inputs or outputs"},
    };
    for (const auto& c : cases) {
        const std::string script = dir.write(std::string(c.name) + ".sh", c.script);
        ::chmod(script.c_str(), 0755);
        const std::string certificate = dir.path() + "/" + c.name + ".aig";
        const RunResult run = runCorvel({"-q", "--skolem", certificate, "--abc", script, formula});
        EXPECT_EQ(run.status, 10) << c.name;
        EXPECT_EQ(run.out.rfind("SAT\n", 0), 0u) << c.name;
        EXPECT_EQ(splitLines(run.err).size(), 1u) << run.err;
        EXPECT_EQ(run.err.rfind("[WARNING] ABC failed (" + c.reason, 0), 0u) << run.err;
        EXPECT_NE(run.err.find("); the Skolem functions are left unminimised\n"), std::string::npos) << run.err;
        EXPECT_EQ(readFile(certificate), readFile(plain)) << c.name;
        if (!toolsDir().empty()) {
            EXPECT_EQ(certcheck(formula, certificate), 0) << c.name;
        }
    }
    EXPECT_EQ(leftoverCopies(dir.path()), std::vector<std::string>{});
}

TEST(Abc, RealAbcMinimisesIntoAValidCertificate)
{
    if (shell("command -v berkeley-abc > /dev/null") != 0) GTEST_SKIP() << "berkeley-abc not installed";
    TempDir dir;
    const std::string formula = dir.write("f", "p cnf 6 5\na 1 2 0\nd 3 1 2 0\nd 4 2 0\ne 5 6 0\n"
                                               "-1 3 4 0\n2 -4 5 0\n-5 -6 3 0\n1 6 -3 0\n-2 4 0\n");
    const std::string plain = dir.path() + "/plain.aig";
    ASSERT_EQ(runCorvel({"-q", "--skolem", plain, formula}).status, 10);
    // The file is binary AIGER also under the ASCII format's extension, and
    // ABC's output replaces it as well.
    for (const std::string name : {"s.aig", "s.aag"}) {
        const std::string certificate = dir.path() + "/" + name;
        const RunResult run = runCorvel({"-q", "--skolem", certificate, "--abc", "berkeley-abc", formula});
        ASSERT_EQ(run.status, 10) << name << run.err;
        EXPECT_EQ(run.err, "") << name;
        const std::string content = readFile(certificate);
        EXPECT_EQ(content.rfind("aig ", 0), 0u) << name;
        EXPECT_NE(content, readFile(plain)) << name << ": not ABC's output";
        if (!toolsDir().empty()) {
            EXPECT_EQ(certcheck(formula, certificate), 0) << name;
        }
    }
    EXPECT_EQ(leftoverCopies(dir.path()), std::vector<std::string>{});
}

TEST(Abc, RefusesFileNamesThatTheScriptWouldSplit)
{
    TempDir dir;
    const std::string script = recordingAbc(dir);
    const std::string formula = dir.write("f", kSat);
    for (const std::string name : {"a b.aig", "a;b.aig", "a'b.aig", "a\"b.aig", "a\tb.aig"}) {
        const RunResult run = runCorvel({"-q", "--skolem", dir.path() + "/" + name, "--abc", script, formula});
        EXPECT_EQ(run.status, 255) << name;
        EXPECT_EQ(run.out, "") << name;
        EXPECT_EQ(run.err.rfind("[ERROR] The Skolem file name '", 0), 0u) << run.err;
        EXPECT_FALSE(std::ifstream(dir.path() + "/args").good()) << name;
    }
    // Without --abc the same names are fine.
    EXPECT_EQ(runCorvel({"-q", "--skolem", dir.path() + "/a b.aig", formula}).status, 10);
}

// Found before solving, as execvp would search for the command: no verdict,
// no Skolem file.
TEST(Abc, CommandThatCannotStartIsRefusedBeforeSolving)
{
    TempDir dir;
    const std::string formula = dir.write("f", kSat);
    const std::string unexecutable = dir.write("unexecutable/corvel-test-abc", "#!/bin/sh\nexit 0\n");
    ::chmod(unexecutable.c_str(), 0644);
    const std::string executable =
        dir.write("executable/corvel-test-abc", "#!/bin/sh\n" + kAbcFiles + "cp \"$in\" \"$out\"\n");
    ::chmod(executable.c_str(), 0755);
    const std::string system_path = std::getenv("PATH");
    const ScopedEnvironment path("PATH", dir.path() + "/unexecutable:" + system_path);
    const struct {
        std::string command;
        std::string error;
    } cases[] = {
        {dir.path() + "/no-such-abc", "Could not run the ABC command '" + dir.path() + "/no-such-abc': No such file "
                                      "or directory"},
        {dir.path() + "/no/such/abc -q", "Could not run the ABC command '" + dir.path() + "/no/such/abc': No such "
                                         "file or directory"},
        {"corvel-no-such-abc", "Could not run the ABC command 'corvel-no-such-abc': No such file or directory"},
        {unexecutable, "Could not run the ABC command '" + unexecutable + "': Permission denied"},
        {dir.path(), "Could not run the ABC command '" + dir.path() + "': Permission denied"},
        // Found in PATH, but not executable.
        {"corvel-test-abc", "Could not run the ABC command 'corvel-test-abc': Permission denied"},
        {" \t ", "The ABC command is empty"},
    };
    const std::string certificate = dir.path() + "/s.aig";
    for (const auto& c : cases) {
        const RunResult run = runCorvel({"-q", "--skolem", certificate, "--abc", c.command, formula});
        EXPECT_EQ(run.status, 255) << c.command;
        EXPECT_EQ(run.out, "") << c.command;
        EXPECT_EQ(run.err, "[ERROR] " + c.error + "\n");
        EXPECT_FALSE(std::ifstream(certificate).good()) << c.command;
    }

    // A later directory of PATH with an executable one: execvp runs that.
    const ScopedEnvironment later("PATH",
                                  dir.path() + "/unexecutable:" + dir.path() + "/executable:" + system_path);
    const RunResult run = runCorvel({"-q", "--skolem", certificate, "--abc", "corvel-test-abc", formula});
    EXPECT_EQ(run.status, 10) << run.err;
    EXPECT_EQ(run.err, "");
}

// The verdict is out before ABC runs: the time limit ends ABC like any other
// failure of it, and the unminimised certificate stands.
TEST(Abc, HangingCommandEndsAtTheTimeLimitAndTheCertificateStands)
{
    TempDir dir;
    const std::string formula = dir.write("f", kSat);
    const std::string plain = dir.path() + "/plain.aig";
    ASSERT_EQ(runCorvel({"-q", "--skolem", plain, formula}).status, 10);
    const std::string pidfile = dir.path() + "/pid";
    const std::string script = dir.write("abc.sh", "#!/bin/sh\necho $$ > " + pidfile + "\nexec sleep 600\n");
    ::chmod(script.c_str(), 0755);
    const std::string certificate = dir.path() + "/s.aig";
    const auto start = std::chrono::steady_clock::now();
    const RunResult run = runCorvel({"-q", "--timeout", "2", "--skolem", certificate, "--abc", script, formula});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.status, 10) << run.out << run.err;
    EXPECT_EQ(run.out.rfind("SAT\n", 0), 0u) << run.out;
    EXPECT_EQ(run.out.find("TIMEOUT!"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "[WARNING] ABC failed (the time limit was reached); the Skolem functions are left "
                       "unminimised\n");
    EXPECT_EQ(readFile(certificate), readFile(plain));
    if (!toolsDir().empty()) {
        EXPECT_EQ(certcheck(formula, certificate), 0);
    }
    EXPECT_GT(seconds, 1.0) << "ABC got less than the time left";
    EXPECT_LT(seconds, static_cast<double>(hangGuard(2).count()));
    const pid_t child = std::stoi(readFile(pidfile));
    EXPECT_TRUE(processGone(child, 5)) << "the stand-in still runs";
    EXPECT_EQ(leftoverCopies(dir.path()), std::vector<std::string>{});
}

// An ABC run that a signal to corvel interrupts: the signal ends corvel, and
// its child and the working copy go with it.
TEST(Abc, EndingSignalsEndTheChildToo)
{
    TempDir dir;
    const std::string pidfile = dir.path() + "/pid";
    const std::string script = dir.write("abc.sh", "#!/bin/sh\necho $$ > " + pidfile + ".x\nmv " + pidfile +
                                                       ".x " + pidfile + "\nexec sleep 60\n");
    ::chmod(script.c_str(), 0755);
    const std::string formula = dir.write("f", kSat);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::unlink(pidfile.c_str());
        RunningCorvel corvel({"-q", "--skolem", dir.path() + "/s.aig", "--abc", script, formula});
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!std::ifstream(pidfile).good() && std::chrono::steady_clock::now() < give_up) ::usleep(10000);
        ASSERT_TRUE(std::ifstream(pidfile).good()) << "the stand-in did not start";
        const int child = std::stoi(readFile(pidfile));
        ASSERT_EQ(::kill(corvel.pid(), signal), 0);
        const RunResult run = corvel.wait();
        EXPECT_EQ(run.status, 128 + signal) << "ended by the signal itself";
        EXPECT_TRUE(processGone(child, 5)) << "the stand-in still runs after signal " << signal;
        EXPECT_EQ(leftoverCopies(dir.path()), std::vector<std::string>{});
        ::kill(child, SIGKILL);
    }
}

TEST(ExternalQbf, NotWithSkolemFunctions)
{
    TempDir dir;
    const std::string qbf = dir.write("q", kUnsat);
    // Without preprocessing, which would decide the formula on its own.
    const RunResult run = runCorvel({"-q", "--preprocess", "0", "--force-external-qbf", qbf});
    EXPECT_EQ(run.status, 20) << run.err;
    const RunResult skolem =
        runCorvel({"-q", "--preprocess", "0", "--force-external-qbf", "--skolem", dir.path() + "/s.aig", qbf});
    EXPECT_EQ(skolem.status, 255);
    EXPECT_EQ(skolem.err, "[ERROR] Using an external QBF solver is not supported if the computation of Skolem "
                          "functions is enabled.\n");
}

}  // namespace
