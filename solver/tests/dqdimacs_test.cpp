// The DQDIMACS format unit on its own: the reader's refusals, the record it
// reads, the two writers and formula files.
#include "base/literals.hpp"
#include "format/dqdimacs.hpp"
#include "process/errors.hpp"
#include "run_corvel.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <sstream>

namespace {

// Below every huge number of the malformed table, above every variable of
// the valid inputs.
constexpr unsigned kMaxVariable = 1u << 20;

// Converts signed DIMACS numbers with dimacsToLit, so the expected clauses below are in the same
// literal form the reader stores and the writers take.
dqdimacs::Clause clause(std::initializer_list<int> literals)
{
    dqdimacs::Clause result;
    for (const int d : literals) result.push_back(dimacsToLit(d));
    return result;
}

// Parses from memory under the same variable limit as the file tests, so record and writer tests
// need no temporary file.
dqdimacs::Formula parseText(const std::string& text)
{
    std::istringstream in(text);
    return dqdimacs::parse(in, kMaxVariable);
}

// One refusal case; the name is both the file name and the test name, and its suffix decides
// whether the reader decompresses, as the ".gz" and ".GZ" cases rely on.
struct Malformed {
    const char* name;
    std::string content;
    std::string message;  // expected inside the error
};

// Test lines name the case, not the bytes of the record.
void PrintTo(const Malformed& c, std::ostream* os) { *os << c.name; }

class MalformedInput : public ::testing::TestWithParam<Malformed> {};

// The content is written to a file under the case's own name so that parseFile, not parse, sees
// the suffix. Only a UserError is caught; any other exception escapes and fails the case, and the
// message must contain the expected reason and stay on one line.
TEST_P(MalformedInput, IsRefusedWithItsReason)
{
    const Malformed& c = GetParam();
    TempDir dir;
    const std::string path = dir.write(c.name, c.content);
    try {
        dqdimacs::parseFile(path, kMaxVariable);
        ADD_FAILURE() << "accepted";
    } catch (const UserError& e) {
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << "one line";
    }
}

// A small valid formula, used as the gzip payload of the decompression cases, so that these fail
// only because of the damage done to its bytes.
const std::string kValid = "p cnf 3 2\na 1 0\nd 2 1 0\ne 3 0\n1 2 0\n-1 3 0\n";

// Keeps the first half of the bytes; applied to gzip output, this cuts the compressed stream
// partway.
std::string truncated(std::string data) { return data.substr(0, data.size() / 2); }

// XOR with 0x55 changes any byte, so both middle bytes always differ afterwards; the input needs
// at least three bytes to keep size / 2 + 1 in range.
std::string corrupted(std::string data)
{
    data[data.size() / 2] ^= 0x55;
    data[data.size() / 2 + 1] ^= 0x55;
    return data;
}

// The last argument turns each case's file name into the test name, so a failure names the case
// rather than printing its bytes.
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
        // Names of parameterised tests may hold only letters, digits and underscores, so every
        // other character becomes '_': "header_word.dqdimacs" becomes "header_word_dqdimacs".
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// Blocks of the same kind stay separate and in order, dependencies keep their written order ({3,
// 1}), a clause may run over a line break, and the final clause may lack its 0.
TEST(Reader, RecordKeepsTheLinesAsWritten)
{
    const dqdimacs::Formula formula = parseText(
        "c comment\n"
        "p cnf 9 3\n"
        "e 9 0\n"
        "a 1 2 0\n"
        "a 3 0\n"
        "e 4 0\n"
        "d 5 3 1 0\n"
        "d 6 0\n"
        "1 -4 5 0\n"
        "  -2 7\n"      // a free variable, over a line break
        "0 -8\n");      // the last clause without its 0
    // The count comes from the header, not from the largest variable seen.
    EXPECT_EQ(formula.variables, 9u);
    const std::vector<dqdimacs::QuantifierBlock> prefix = {
        {'e', {9}, {}}, {'a', {1, 2}, {}}, {'a', {3}, {}}, {'e', {4}, {}}, {'d', {5}, {3, 1}}, {'d', {6}, {}}};
    EXPECT_TRUE(formula.prefix == prefix);
    EXPECT_EQ(formula.clauses, (std::vector<dqdimacs::Clause>{clause({1, -4, 5}), clause({-2, 7}), clause({-8})}));

    // Without a header line the count stays empty rather than being taken from the clauses.
    EXPECT_FALSE(parseText("1 2 0\n").variables);
}

// A 'd' block with several variables is written as one line per variable, each repeating the
// shared dependencies. An empty clause is written as "0" and an empty block as "a 0"; the header's
// clause count is the number of clauses, here 3.
TEST(Writer, DqdimacsWritesOneLinePerBlockAndPerDVariable)
{
    dqdimacs::Formula formula;
    formula.variables = 6;
    formula.prefix = {{'a', {1, 3}, {}}, {'e', {2}, {}}, {'d', {4, 5}, {1, 3}}, {'d', {6}, {}}, {'a', {}, {}}};
    formula.clauses = {clause({1, -2}), {}, clause({-6})};
    std::ostringstream out;
    dqdimacs::write(out, formula);
    EXPECT_EQ(out.str(), "p cnf 6 3\na 1 3 0\ne 2 0\nd 4 1 3 0\nd 5 1 3 0\nd 6 0\na 0\n1 -2 0\n0\n-6 0\n");

    // Without a header count, no header.
    formula.variables.reset();
    formula.prefix.clear();
    out.str("");
    dqdimacs::write(out, formula);
    EXPECT_EQ(out.str(), "1 -2 0\n0\n-6 0\n");
}

// Every block but the last ends with two blanks before its 0. The last block, holding the
// variables outside the chain, ends with a single blank.
TEST(Writer, QdimacsClosesChainBlocksAfterTwoBlanks)
{
    dqdimacs::Formula formula;
    formula.variables = 5;
    formula.prefix = {{'a', {2}, {}}, {'e', {1, 3}, {}}, {'e', {4, 5}, {}}};
    formula.clauses = {clause({-2, 1, 3})};
    std::ostringstream out;
    dqdimacs::writeQdimacs(out, formula);
    EXPECT_EQ(out.str(), "p cnf 5 1\na 2  0\ne 1 3  0\ne 4 5 0\n-2 1 3 0\n");

    // The block of the variables outside the chain is written even when empty.
    formula.prefix.back().variables.clear();
    out.str("");
    dqdimacs::writeQdimacs(out, formula);
    EXPECT_EQ(out.str(), "p cnf 5 1\na 2  0\ne 1 3  0\ne 0\n-2 1 3 0\n");
}

// printClauses takes literals as 2 * variable + sign bit: 2 is variable 1 positive, 5 is variable
// 2 negated, 9 is variable 4 negated, and an empty clause is a bare "0".
TEST(Writer, ClausesInDimacsForm)
{
    std::ostringstream out;
    printClauses(out, {{2, 5}, {}, {9}});
    EXPECT_EQ(out.str(), "1 -2 0\n0\n-4 0\n");
}

// A stream already in a failed state is reported as a UserError by the reader and by both writers,
// not left for the caller to notice.
TEST(Streams, FailedStreamsAreUserErrors)
{
    std::istringstream in("e 1 0\n");
    in.setstate(std::ios::failbit);
    EXPECT_THROW(dqdimacs::parse(in, kMaxVariable), UserError);
    std::ostringstream out;
    out.setstate(std::ios::badbit);
    EXPECT_THROW(dqdimacs::write(out, parseText("e 1 0\n")), UserError);
    EXPECT_THROW(dqdimacs::writeQdimacs(out, parseText("e 1 0\n")), UserError);
}

// A name ending in 'z' or 'Z' is written gzip-compressed, checked by the magic bytes 1f 8b. The
// comment written first is skipped on reading, so each file reads back equal to the formula.
TEST(Files, WrittenFilesReadBackPlainOrGzip)
{
    TempDir dir;
    const dqdimacs::Formula formula = parseText("p cnf 3 2\na 1 0\nd 2 1 0\ne 3 0\n1 2 0\n-1 3 0\n");
    for (const std::string name : {"f.dqdimacs", "f.dqdimacs.gz", "f.GZ"}) {
        const std::string path = dir.path() + "/" + name;
        dqdimacs::writeFile(path, [&](std::ostream& out) {
            out << "c a comment first\n";
            dqdimacs::write(out, formula);
        });
        const bool gzip = name.back() == 'z' || name.back() == 'Z';
        EXPECT_EQ(readFile(path).substr(0, 2) == "\x1f\x8b", gzip) << name;
        EXPECT_TRUE(dqdimacs::parseFile(path, kMaxVariable) == formula) << name;
    }
    // A missing folder, a full disk, a directory.
    for (const std::string& path : {dir.path() + "/no/such/dir/f", std::string("/dev/full"), dir.path()}) {
        try {
            dqdimacs::writeFile(path, [&](std::ostream& out) { dqdimacs::write(out, formula); });
            ADD_FAILURE() << "written: " << path;
        } catch (const UserError& e) {
            EXPECT_STREQ(e.what(), "Could not write to output stream!") << path;
        }
    }
}

}  // namespace
