// DQDIMACS reader.
//
// The reader streams the input character by character and never holds a
// whole line, so neither a huge clause nor a line of garbage costs memory
// beyond the formula itself. The first non-blank character of a line decides
// its kind: 'p' header, 'a'/'e'/'d' quantifier lines, 'c' comments, '-' or a
// digit clauses. Quantifier lines end with their line; clauses are read as
// DIMACS does: a clause ends at its 0, whatever the line breaks, and a last
// clause without its 0 still counts. The reader is strict about everything
// that could change the formula unnoticed: each malformed line is reported
// with its number, and a stream that breaks while reading (a corrupt or
// truncated gzip member) is an error rather than an early end of the input.
#include "format/dqdimacs.hpp"

#include "base/literals.hpp"
#include "process/errors.hpp"

#include <ios>
#include <istream>
#include <streambuf>
#include <string>

namespace {

constexpr int kEnd = std::char_traits<char>::eof();

// Blanks inside a line; '\r' makes CRLF files read like LF files.
bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

bool isDigit(int c) { return c >= '0' && c <= '9'; }

// Characters of a token that an error line shows: control bytes could steer
// the user's terminal and a huge token would flood it.
constexpr std::size_t kShown = 40;

std::string quoted(const std::string& token)
{
    std::string text = "'";
    for (std::size_t i = 0; i < token.size() && i < kShown; ++i) {
        const unsigned char c = static_cast<unsigned char>(token[i]);
        text += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    }
    return text + (token.size() > kShown ? "...'" : "'");
}

// One blank-separated word of the input, read as a DIMACS number where it is
// one: an optional '-' and decimal digits.
struct Token {
    std::string text;              // its first kShown + 1 characters
    bool number = true;            // an optional '-' and at least one digit
    bool negative = false;
    unsigned long long magnitude = 0;  // saturates at kSaturated
};

constexpr unsigned long long kSaturated = 1ULL << 62;

// What the prefix has declared so far of each variable.
class Declarations {
public:
    enum Kind : unsigned char { UNDECLARED, UNIVERSAL, EXISTENTIAL };

    Kind of(unsigned var) const { return var < kinds.size() ? static_cast<Kind>(kinds[var]) : UNDECLARED; }

    void declare(unsigned var, Kind kind)
    {
        if (var >= kinds.size()) kinds.resize(var + 1, UNDECLARED);
        kinds[var] = kind;
    }

private:
    std::vector<unsigned char> kinds;
};

class InputScanner {
public:
    InputScanner(std::streambuf& input, unsigned max_variable) : in(input), max_var(max_variable) {}

    unsigned long line() const { return line_number; }

    [[noreturn]] void fail(const std::string& problem) const
    {
        throw UserError("Line " + std::to_string(line_number) + " of the input: " + problem);
    }

    int peek() { return in.sgetc(); }
    int get() { return in.sbumpc(); }

    // Skips blanks up to the next token, the end of the line or of the input,
    // and tells whether the line holds no further token.
    bool atLineEnd()
    {
        int c = in.sgetc();
        while (isBlank(c)) c = in.snextc();
        return c == '\n' || c == kEnd;
    }

    // Consumes the rest of the line and its line break.
    void nextLine()
    {
        int c = in.sgetc();
        while (c != '\n' && c != kEnd) c = in.snextc();
        if (c == '\n') {
            in.sbumpc();
            ++line_number;
        }
    }

    // Reads the next token of the line, or the rest of one whose first
    // characters (the prefix) have been consumed already. A token that is no
    // number and longer than what an error line shows is cut short: every
    // caller refuses it, and a gigabyte of garbage must not be read first.
    Token nextToken(const std::string& prefix = "")
    {
        Token token;
        token.text = prefix;
        if (prefix.empty()) atLineEnd();
        for (int c = in.sgetc(); c != kEnd && c != '\n' && !isBlank(c); c = in.snextc()) {
            if (token.text.size() <= kShown) token.text += static_cast<char>(c);
            if (c == '-' && token.text.size() == 1 && prefix.empty()) {
                token.negative = true;
            } else if (isDigit(c)) {
                const unsigned digit = static_cast<unsigned>(c - '0');
                token.magnitude = token.magnitude >= kSaturated / 10 ? kSaturated : token.magnitude * 10 + digit;
            } else {
                token.number = false;
            }
            const bool refused = !token.number || token.magnitude == kSaturated;
            if (refused && token.text.size() > kShown) break;
        }
        if (!prefix.empty() || token.text.size() == static_cast<std::size_t>(token.negative)) token.number = false;
        return token;
    }

    // The next token as a signed DIMACS number with |value| <= max_var.
    // Precondition: !atLineEnd().
    long nextNumber()
    {
        const Token token = nextToken();
        if (!token.number) fail(quoted(token.text) + " is not a number");
        if (token.magnitude > max_var)
            fail("number " + quoted(token.text) + " is larger than the largest supported variable " +
                 std::to_string(max_var));
        const long value = static_cast<long>(token.magnitude);
        return token.negative ? -value : value;
    }

    // The next token as a variable of a quantifier line (0 ends the line).
    unsigned nextVariable(char kind)
    {
        const long value = nextNumber();
        if (value < 0)
            fail("negative number " + std::to_string(value) + " in an '" + std::string(1, kind) + "' line");
        return static_cast<unsigned>(value);
    }

    // The next variable of a quantifier line's list, or 0 where the list
    // ends: at its closing 0, after which only blanks may follow, or at the
    // end of the line.
    unsigned nextListed(char kind)
    {
        if (atLineEnd()) return 0;
        const unsigned var = nextVariable(kind);
        if (var == 0 && !atLineEnd()) fail("text after the closing 0 of an '" + std::string(1, kind) + "' line");
        return var;
    }

    void expectUndeclared(unsigned var, const Declarations& declared) const
    {
        if (declared.of(var) != Declarations::UNDECLARED)
            fail("variable " + std::to_string(var) + " is declared twice");
    }

private:
    std::streambuf& in;
    unsigned max_var;
    unsigned long line_number = 1;
};

// Reads the prefix and the clauses of one input into the formula.
void readFormula(dqdimacs::Formula& formula, InputScanner& scan)
{
    Declarations declared;
    dqdimacs::Clause clause;
    bool quantifier_seen = false;
    bool clause_seen = false;  // a clause has begun: no quantifier line may follow
    bool clause_open = false;  // literals read since the last 0

    while (true) {
        // Leading blanks do not hide a line: indented clauses are clauses.
        if (scan.atLineEnd()) {
            if (scan.peek() == kEnd) break;
            scan.nextLine();
            continue;
        }
        const int first = scan.peek();
        if (first == 'c') {
            scan.nextLine();
            continue;
        }

        if (first == '-' || isDigit(first)) {
            // Each 0 ends a clause, so "1 2 0 3 0" holds two, and a clause
            // may go on over the next lines up to its 0.
            clause_seen = true;
            while (!scan.atLineEnd()) {
                const long literal = scan.nextNumber();
                if (literal == 0) {
                    // A copy is as long as the clause; the buffer keeps its
                    // capacity for the next one.
                    formula.clauses.push_back(clause);
                    clause.clear();
                    clause_open = false;
                    continue;
                }
                clause.push_back(dimacsToLit(static_cast<int>(literal)));
                clause_open = true;
            }
            scan.nextLine();
            continue;
        }

        const char kind = static_cast<char>(scan.get());
        const int after = scan.peek();
        const bool known = (kind == 'p' || kind == 'a' || kind == 'e' || kind == 'd') &&
                           (after == kEnd || after == '\n' || isBlank(after));
        if (!known) scan.fail("unknown line kind " + quoted(scan.nextToken(std::string(1, kind)).text));

        if (kind == 'p') {
            if (formula.variables) scan.fail("a second header");
            if (clause_open) scan.fail("header inside a clause that has not ended with 0");
            const std::string malformed = "malformed header, expected 'p cnf <variables> <clauses>'";
            if (scan.atLineEnd() || scan.nextToken().text != "cnf" || scan.atLineEnd()) scan.fail(malformed);
            const long variables = scan.nextNumber();
            if (variables < 0 || scan.atLineEnd()) scan.fail(malformed);
            // The clause count is not used: a file may hold more or fewer clauses.
            const Token clauses = scan.nextToken();
            if (!clauses.number || clauses.negative || clauses.magnitude == kSaturated || !scan.atLineEnd())
                scan.fail(malformed);
            formula.variables = static_cast<unsigned>(variables);
            scan.nextLine();
            continue;
        }

        // Quantifier lines end with their line.
        if (clause_seen) scan.fail("'" + std::string(1, kind) + "' line after the first clause");
        quantifier_seen = true;
        dqdimacs::QuantifierBlock block;
        block.kind = kind;
        if (kind == 'a' || kind == 'e') {
            for (unsigned var = scan.nextListed(kind); var != 0; var = scan.nextListed(kind)) {
                scan.expectUndeclared(var, declared);
                declared.declare(var, kind == 'a' ? Declarations::UNIVERSAL : Declarations::EXISTENTIAL);
                block.variables.push_back(var);
            }
        } else {
            if (scan.atLineEnd()) scan.fail("'d' line without a variable");
            const unsigned var = scan.nextVariable(kind);
            if (var == 0) scan.fail("'d' line without a variable");
            scan.expectUndeclared(var, declared);
            for (unsigned dependency = scan.nextListed(kind); dependency != 0; dependency = scan.nextListed(kind)) {
                if (declared.of(dependency) != Declarations::UNIVERSAL)
                    scan.fail("dependency " + std::to_string(dependency) + " of variable " + std::to_string(var) +
                              " is not a universal variable");
                block.dependencies.push_back(dependency);
            }
            declared.declare(var, Declarations::EXISTENTIAL);
            block.variables.push_back(var);
        }
        formula.prefix.push_back(std::move(block));
        scan.nextLine();
    }
    // The last clause may lack its 0.
    if (clause_open) formula.clauses.push_back(std::move(clause));
    if (!formula.variables && !quantifier_seen && !clause_seen)
        throw UserError("The input has no header, no quantifier line and no clause: no formula");
}

}  // namespace

namespace dqdimacs {

Formula parse(std::istream& stream, unsigned max_variable)
{
    if (!stream || stream.rdbuf() == nullptr) throw UserError("Cannot read from input stream!");
    InputScanner scan(*stream.rdbuf(), max_variable);
    Formula formula;
    try {
        readFormula(formula, scan);
    } catch (const std::ios_base::failure&) {
        // The gzip decompressor and the file buffer report broken input so.
        throw UserError("Reading the input failed after line " + std::to_string(scan.line()) +
                        ": the data is corrupt or truncated");
    }
    return formula;
}

}  // namespace dqdimacs
