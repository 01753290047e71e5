// DQDIMACS reader and writer.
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
#include "assertion.hpp"
#include "aux.hpp"
#include "debug.hpp"
#include "errors.hpp"
#include "henkinsolver.hpp"

#include <algorithm>
#include <ios>
#include <istream>
#include <ostream>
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

    // After the closing 0 of a quantifier line only blanks may follow.
    void expectEnd(char kind)
    {
        if (!atLineEnd()) fail("text after the closing 0 of an '" + std::string(1, kind) + "' line");
    }

private:
    std::streambuf& in;
    unsigned max_var;
    unsigned long line_number = 1;
};

// The prefix and the clauses of one input, added to the (cleared) solver.
// Returns the header's variable count, or -1 when the input has no header.
long readFormula(Henkinsolver& solver, InputScanner& scan)
{
    // Universals in the order declared so far; an 'e' line depends on all.
    std::vector<unsigned> universals;
    std::vector<unsigned> dependencies;
    Henkinsolver::Clause clause;
    long header_variables = -1;
    bool quantifier_seen = false;
    bool clause_seen = false;  // a clause has begun: no quantifier line may follow
    bool clause_open = false;  // literals read since the last 0
    unsigned largest_clause_variable = 0;

    const auto isDeclared = [&solver](unsigned var) { return var <= solver.maxIndex() && !solver.isDeleted(var); };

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
                    solver.addClause(clause);
                    clause.clear();
                    clause_open = false;
                    continue;
                }
                const unsigned var = static_cast<unsigned>(literal < 0 ? -literal : literal);
                largest_clause_variable = std::max(largest_clause_variable, var);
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
            if (header_variables >= 0) scan.fail("a second header");
            if (clause_open) scan.fail("header inside a clause that has not ended with 0");
            const std::string malformed = "malformed header, expected 'p cnf <variables> <clauses>'";
            if (scan.atLineEnd() || scan.nextToken().text != "cnf" || scan.atLineEnd()) scan.fail(malformed);
            const long variables = scan.nextNumber();
            if (variables < 0 || scan.atLineEnd()) scan.fail(malformed);
            // The clause count is not used: a file may hold more or fewer clauses.
            const Token clauses = scan.nextToken();
            if (!clauses.number || clauses.negative || clauses.magnitude == kSaturated || !scan.atLineEnd())
                scan.fail(malformed);
            header_variables = variables;
            scan.nextLine();
            continue;
        }

        // Quantifier lines end with their line.
        if (clause_seen) scan.fail("'" + std::string(1, kind) + "' line after the first clause");
        quantifier_seen = true;
        if (kind == 'a' || kind == 'e') {
            while (!scan.atLineEnd()) {
                const unsigned var = scan.nextVariable(kind);
                if (var == 0) {
                    scan.expectEnd(kind);
                    break;
                }
                if (isDeclared(var)) scan.fail("variable " + std::to_string(var) + " is declared twice");
                if (kind == 'a') {
                    solver.addVariableA(var);
                    universals.push_back(var);
                } else {
                    solver.addVariableE(var, universals);
                }
            }
        } else {
            if (scan.atLineEnd()) scan.fail("'d' line without a variable");
            const unsigned var = scan.nextVariable(kind);
            if (var == 0) scan.fail("'d' line without a variable");
            if (isDeclared(var)) scan.fail("variable " + std::to_string(var) + " is declared twice");
            dependencies.clear();
            while (!scan.atLineEnd()) {
                const unsigned dependency = scan.nextVariable(kind);
                if (dependency == 0) {
                    scan.expectEnd(kind);
                    break;
                }
                if (dependency > solver.maxIndex() || !solver.isUniversal(dependency))
                    scan.fail("dependency " + std::to_string(dependency) + " of variable " + std::to_string(var) +
                              " is not a universal variable");
                dependencies.push_back(dependency);
            }
            solver.addVariableE(var, dependencies);
        }
        scan.nextLine();
    }
    // The last clause may lack its 0.
    if (clause_open) solver.addClause(clause);
    if (header_variables < 0 && !quantifier_seen && !clause_seen)
        throw UserError("The input has no header, no quantifier line and no clause: no formula");

    // Variables that occur in clauses but in no quantifier line are outermost
    // existentials: they depend on no universal variable.
    if (largest_clause_variable > solver.maxIndex()) solver.updateDatastructure(largest_clause_variable);
    const std::vector<unsigned> none;
    for (const Henkinsolver::Clause& c : solver.getClauses())
        for (const unsigned lit : c)
            if (solver.isDeleted(litToVar(lit))) solver.addVariableE(litToVar(lit), none);
    return header_variables;
}

}  // namespace

void Henkinsolver::readDQBF(std::istream& stream, unsigned max_variable)
{
    if (!stream || stream.rdbuf() == nullptr) throw UserError("Cannot read from input stream!");
    clear();
    InputScanner scan(*stream.rdbuf(), max_variable);
    long header_variables = -1;
    try {
        header_variables = readFormula(*this, scan);
    } catch (const std::ios_base::failure&) {
        // The gzip decompressor and the file buffer report broken input so.
        throw UserError("Reading the input failed after line " + std::to_string(scan.line()) +
                        ": the data is corrupt or truncated");
    }
    // The Skolem functions must cover every variable the formula uses, even
    // when the header announces fewer.
    if (header_variables >= 0) skolem_max_index = static_cast<std::uint32_t>(header_variables);
    skolem_max_index = std::max(skolem_max_index, maxIndex());
    CORVEL_ASSERT(consistency_of_prefix_lists());
}

std::vector<Henkinsolver::Clause> Henkinsolver::clausesForWriting(unsigned& next_free) const
{
    next_free = maxIndex() + 1;
    if (!h_aig_valid) return h_clauses;
    std::map<unsigned, pravix::EdgeRef> inputs;
    for (unsigned var = 1; var <= maxIndex(); ++var) inputs.emplace(var, var2aig[var]);
    unsigned root = 0;
    std::vector<Clause> clauses = h_aig_obj->createCNF(h_aig, inputs, root, next_free, false);
    // A constant matrix has no root literal: false already is the empty
    // clause, and true needs no clause at all.
    if (!h_aig.isConstant()) clauses.push_back({root});
    return clauses;
}

void Henkinsolver::writeDQBF(std::ostream& out, bool annotate) const
{
    CORVEL_ASSERT(consistency_of_prefix_lists());
    if (!out) throw UserError("Could not write to output stream!");

    if (annotate && solution_status == SAT) {
        out << "c Original formula is SAT\np cnf 1 1\ne 1 0\n1 -1 0\n";
    } else if (annotate && solution_status == UNSAT) {
        out << "c Original formula is UNSAT\np cnf 1 2\ne 1 0\n1 0\n-1 0\n";
    } else if (annotate && solution_status == QBF) {
        out << "c Original formula is a QBF\n";
        writeQBF(out);
    } else {
        unsigned next_free = 0;
        const std::vector<Clause> clauses = clausesForWriting(next_free);
        const unsigned max_index = maxIndex();
        out << "p cnf " << next_free - 1 << ' ' << clauses.size() << '\n';
        out << "a ";
        for (unsigned var = 1; var <= max_index; ++var)
            if (isUniversal(var)) out << var << ' ';
        out << "0\n";
        // Deleted indices are written as existentials without dependencies:
        // they occur in no clause, so this keeps the meaning and the numbering.
        for (unsigned var = 1; var <= max_index; ++var) {
            if (isUniversal(var)) continue;
            out << "d " << var << ' ';
            if (!isDeleted(var))
                for (const unsigned dependency : h_dependencies[var]) out << dependency << ' ';
            out << "0\n";
        }
        // The encoding's gate variables are functions of everything.
        for (unsigned aux = max_index + 1; aux < next_free; ++aux) {
            out << "d " << aux << ' ';
            for (unsigned var = 1; var <= max_index; ++var)
                if (isUniversal(var)) out << var << ' ';
            out << "0\n";
        }
        printClauses(out, clauses);
    }
    out.flush();
    if (!out) throw UserError("Could not write to output stream!");
}

void Henkinsolver::writeQBF(std::ostream& out) const
{
    CORVEL_ASSERT(consistency_of_prefix_lists());
    CORVEL_ASSERT(solution_status == QBF);
    if (!out) throw UserError("Could not write to output stream!");

    const std::vector<unsigned> prefix = createQBFPrefix();
    unsigned next_free = 0;
    const std::vector<Clause> clauses = clausesForWriting(next_free);
    out << "p cnf " << next_free - 1 << ' ' << clauses.size() << '\n';
    std::vector<bool> in_prefix(next_free, false);
    for (std::size_t i = 0; i < prefix.size();) {
        const bool universal = isUniversal(prefix[i]);
        out << (universal ? "a" : "e") << ' ';
        for (; i < prefix.size() && isUniversal(prefix[i]) == universal; ++i) {
            out << prefix[i] << ' ';
            in_prefix[prefix[i]] = true;
        }
        out << " 0\n";
    }
    out << "e ";
    for (unsigned var = 1; var < next_free; ++var)
        if (!in_prefix[var]) out << var << ' ';
    out << "0\n";
    printClauses(out, clauses);
    out.flush();
    if (!out) throw UserError("Could not write to output stream!");
}
