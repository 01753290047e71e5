// Malformed input files: each ends the program with one "[ERROR] " line on
// standard error and exit status 255, before any verdict is printed.
#include "run_corvel.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct Malformed {
    const char* name;
    // A std::string rather than a C string, so that gzipped bytes and runs of NUL characters keep
    // their full length.
    std::string content;
    // Only a substring of the error line is checked, so the prefix and any line number around it
    // may vary.
    std::string message;  // expected inside the error line
};

// Test lines name the case, not the bytes of the record.
void PrintTo(const Malformed& c, std::ostream* os) { *os << c.name; }

class MalformedInput : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedInput, IsRefusedWithOneErrorLine)
{
    // Each case is written to a file under its own name and run with --quiet; the name's suffix
    // matters too, since the gz cases rely on .gz or .GZ to be read as compressed.
    const Malformed& c = GetParam();
    TempDir dir;
    const std::string path = dir.write(c.name, c.content);
    const RunResult run = runCorvel({"--quiet", path});
    EXPECT_EQ(run.status, 255) << run.out << run.err;
    const auto lines = splitLines(run.err);
    // Exactly one line on standard error: a warning or a second error before or after the first
    // fails the case.
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_EQ(lines[0].rfind("[ERROR] ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.message), std::string::npos) << lines[0];
    // An empty standard output shows the error stops the run before any verdict or totals are
    // written.
    EXPECT_EQ(run.out, "") << "no verdict and no totals after an error";
}

// A small valid formula, so in the gzip cases only the damage to the compression can cause the
// error.
const std::string kValid = "p cnf 3 2\na 1 0\nd 2 1 0\ne 3 0\n1 2 0\n-1 3 0\n";

// Keeps the first half of the bytes, rounding down: 41 bytes keep 20, and an empty string stays
// empty.
std::string truncated(std::string data) { return data.substr(0, data.size() / 2); }

std::string corrupted(std::string data)
{
    // Flips two adjacent bytes at the middle with XOR 0x55; the input needs at least three bytes
    // so that size / 2 + 1 is in range, e.g. 60 bytes change bytes 30 and 31.
    data[data.size() / 2] ^= 0x55;
    data[data.size() / 2 + 1] ^= 0x55;
    return data;
}

// The third argument builds each test's name from the case's file name, so the names must stay
// distinct after the mapping below.
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedInput,
    ::testing::Values(
        Malformed{"header_word.dqdimacs", "p dnf 3 2\n", "malformed header"},
        Malformed{"header_count.dqdimacs", "p cnf 3\n", "malformed header"},
        Malformed{"header_sign.dqdimacs", "p cnf -3 2\n", "malformed header"},
        Malformed{"header_extra.dqdimacs", "p cnf 3 2 7\n", "malformed header"},
        Malformed{"clause_token.dqdimacs", "e 1 0\n1 x 0\n", "'x' is not a number"},
        Malformed{"clause_sign.dqdimacs", "e 1 0\n1 - 0\n", "'-' is not a number"},
        Malformed{"clause_glued.dqdimacs", "e 1 2 0\n1 2a 0\n", "'2a' is not a number"},
        Malformed{"quant_token.dqdimacs", "a 1 b 0\n", "'b' is not a number"},
        Malformed{"a_negative.dqdimacs", "a -1 0\n", "negative number -1"},
        Malformed{"e_negative.dqdimacs", "e 2 -3 0\n", "negative number -3"},
        Malformed{"d_negative.dqdimacs", "a 1 0\nd 2 -1 0\n", "negative number -1"},
        Malformed{"d_zero.dqdimacs", "a 1 0\nd 0 1 0\n", "'d' line without a variable"},
        Malformed{"d_empty.dqdimacs", "a 1 0\nd\n", "'d' line without a variable"},
        Malformed{"twice_a.dqdimacs", "a 1 2 1 0\n", "variable 1 is declared twice"},
        Malformed{"twice_e.dqdimacs", "a 1 0\ne 2 0\ne 2 0\n", "variable 2 is declared twice"},
        Malformed{"twice_ad.dqdimacs", "a 1 0\nd 1 0\n", "variable 1 is declared twice"},
        Malformed{"d_on_existential.dqdimacs", "e 1 0\nd 2 1 0\n", "dependency 1 of variable 2 is not a universal"},
        Malformed{"d_on_undeclared.dqdimacs", "d 2 1 0\na 1 0\n", "dependency 1 of variable 2 is not a universal"},
        Malformed{"d_on_itself.dqdimacs", "a 1 0\nd 2 2 0\n", "dependency 2 of variable 2 is not a universal"},
        Malformed{"after_zero.dqdimacs", "a 1 0 2 0\n", "text after the closing 0"},
        Malformed{"huge_literal.dqdimacs", "e 1 0\n1 2147483647 0\n", "larger than the largest supported variable"},
        Malformed{"huge_quant.dqdimacs", "e 99999999999999999999 0\n", "larger than the largest supported variable"},
        // 2^64 + 1 must not wrap around to variable 1.
        Malformed{"huge_wrapping.dqdimacs", "e 1 0\n18446744073709551617 0\n", "larger than the largest supported variable"},
        Malformed{"huge_header.dqdimacs", "p cnf 4000000000 1\n", "larger than the largest supported variable"},
        Malformed{"unknown_line.dqdimacs", "e 1 0\n+1 0\n", "unknown line kind '+1'"},
        Malformed{"glued_kind.dqdimacs", "a1 0\n", "unknown line kind 'a1'"},
        Malformed{"control_bytes.dqdimacs", "e 1 0\n1 \x1b[2J 0\n", "'?[2J' is not a number"},
        Malformed{"long_token.dqdimacs", "e 1 0\n" + std::string(100000, 'x') + "\n",
                  "unknown line kind '" + std::string(40, 'x') + "...'"},
        Malformed{"gz_truncated.dqdimacs.gz", truncated(gzipped(kValid)), "corrupt or truncated"},
        Malformed{"gz_corrupt.dqdimacs.gz", corrupted(gzipped(kValid + kValid + kValid)), "corrupt or truncated"},
        Malformed{"gz_plain_text.gz", kValid, "corrupt or truncated"},
        Malformed{"gz_empty.GZ", "", "corrupt or truncated"},
        // Lines that would change the formula silently.
        Malformed{"second_header.dqdimacs", "p cnf 1 1\ne 1 0\np cnf 1 1\n1 0\n", "Line 3 of the input: a second header"},
        Malformed{"a_after_clause.dqdimacs", "a 1 0\ne 2 0\n1 2 0\na 3 0\n",
                  "Line 4 of the input: 'a' line after the first clause"},
        Malformed{"e_in_clause.dqdimacs", "a 1 0\n1\ne 2 0\n", "Line 3 of the input: 'e' line after the first clause"},
        // No formula at all.
        Malformed{"empty.dqdimacs", "", "no formula"},
        Malformed{"only_comments.dqdimacs", "c only\nc comments\n", "no formula"},
        Malformed{"only_blanks.dqdimacs", "\n \r\n\t\n", "no formula"},
        Malformed{"gz_of_empty.dqdimacs.gz", gzipped(""), "no formula"},
        // A line of NUL bytes is refused at its first characters: it is never held.
        Malformed{"gz_nul.dqdimacs.gz", gzipped(std::string(1 << 16, '\0')),
                  "Line 1 of the input: unknown line kind '" + std::string(40, '?') + "...'"}),
    [](const ::testing::TestParamInfo<Malformed>& info) {
        std::string name = info.param.name;
        // Test names may hold only letters, digits and underscores, so "gz_empty.GZ" becomes
        // "gz_empty_GZ"; the cast keeps std::isalnum from getting a negative char.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// A file that does not exist, a directory and the empty name all fail at opening, and the whole of
// standard error must be that one message.
TEST(InputFile, MissingFileOrDirectoryCannotBeOpened)
{
    TempDir dir;
    // std::string() is the empty name; the message then shows it as two quotes with nothing
    // between them.
    for (const std::string& name : {dir.path() + "/missing.dqdimacs", dir.path(), std::string()}) {
        const RunResult run = runCorvel({"--quiet", "--preprocess", "0", name});
        EXPECT_EQ(run.status, 255) << name;
        EXPECT_EQ(run.err, "[ERROR] Could not open input file '" + name + "'!\n");
    }
}

TEST(InputFile, DevNullHoldsNoFormula)
{
    const RunResult run = runCorvel({"--quiet", "/dev/null"});
    EXPECT_EQ(run.status, 255);
    // /dev/null opens but holds no bytes, so it fails later than the cases above, with the
    // no-formula message instead of the open error.
    EXPECT_EQ(run.err, "[ERROR] The input has no header, no quantifier line and no clause: no formula\n");
    EXPECT_EQ(run.out, "");
}

TEST(InputFile, GzipInputIsReadLikePlainText)
{
    TempDir dir;
    // One clause over two lines: read as two clauses, the lone 0 would be
    // the empty clause, and the verdict UNSAT.
    const std::string text = "p cnf 2 1\na 1 0\ne 2 0\n1 2\n0\n";
    // Both suffixes, lower and upper case, must select gzip reading; each file gets the same
    // gzipped text.
    for (const char* name : {"f.dqdimacs.gz", "f.GZ"}) {
        const RunResult run = runCorvel({"--quiet", dir.write(name, gzipped(text))});
        // Status 10 with SAT shows the clause spanning two lines was read as one clause, as the
        // comment above explains.
        EXPECT_EQ(run.status, 10) << run.err;
        // at(0) throws instead of reading past an empty output when no verdict line was printed.
        EXPECT_EQ(splitLines(run.out).at(0), "SAT");
    }
}

}  // namespace
