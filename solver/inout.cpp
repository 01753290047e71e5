// DQDIMACS reader and writer.
//
// The reader is line based: the first non-blank character of a line decides
// its kind ('p' header, 'a'/'e'/'d' quantifier lines, '-' or a digit clauses,
// 'c' comments). It is strict about everything that could otherwise change
// the formula unnoticed: each malformed line is reported with its number, and
// a stream that breaks while reading (a corrupt or truncated gzip member) is an
// error rather than an early end of the input.
#include "assertion.hpp"
#include "aux.hpp"
#include "debug.hpp"
#include "errors.hpp"
#include "henkinsolver.hpp"

#include <algorithm>
#include <istream>
#include <ostream>
#include <string>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A piece of the input as it may appear in an error line: control bytes
// could steer the user's terminal and a huge token would flood it.
std::string quoted(const std::string& token)
{
    constexpr std::size_t shown = 40;
    std::string text = "'";
    for (std::size_t i = 0; i < token.size() && i < shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(token[i]);
        text += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    }
    return text + (token.size() > shown ? "...'" : "'");
}

// Splits one line into numbers and reports malformed tokens with the line.
class LineScanner {
public:
    LineScanner(const std::string& line, std::size_t pos, unsigned long line_number, unsigned max_variable)
        : text(line), position(pos), number(line_number), max_var(max_variable)
    {
    }

    [[noreturn]] void fail(const std::string& problem) const
    {
        throw UserError("Line " + std::to_string(number) + " of the input: " + problem);
    }

    // Reports the line's first word as a kind of line we do not know.
    [[noreturn]] void failUnknownKind() { fail("unknown line kind " + quoted(nextToken())); }

    bool atEnd()
    {
        while (position < text.size() && isBlank(text[position])) ++position;
        return position == text.size();
    }

    std::string nextToken()
    {
        atEnd();
        const std::size_t start = position;
        while (position < text.size() && !isBlank(text[position])) ++position;
        return text.substr(start, position - start);
    }

    // The next token as a signed DIMACS number with |value| <= max_var.
    // Precondition: !atEnd().
    long nextNumber()
    {
        const std::string token = nextToken();
        std::size_t i = 0;
        const bool negative = token[0] == '-';
        if (negative) ++i;
        if (i == token.size()) fail(quoted(token) + " is not a number");
        unsigned long long value = 0;
        for (; i < token.size(); ++i) {
            if (!isDigit(token[i])) fail(quoted(token) + " is not a number");
            value = value * 10 + static_cast<unsigned>(token[i] - '0');
            if (value > max_var)
                fail("number " + quoted(token) + " is larger than the largest supported variable " + std::to_string(max_var));
        }
        return negative ? -static_cast<long>(value) : static_cast<long>(value);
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
        if (!atEnd()) fail("text after the closing 0 of an '" + std::string(1, kind) + "' line");
    }

private:
    const std::string& text;
    std::size_t position;
    unsigned long number;
    unsigned max_var;
};

}  // namespace

void Henkinsolver::readDQBF(std::istream& in, unsigned max_variable)
{
    if (!in) throw UserError("Cannot read from input stream!");
    clear();

    // Universals in the order declared so far; an 'e' line depends on all.
    std::vector<unsigned> universals;
    std::vector<unsigned> dependencies;
    Clause clause;
    bool header_seen = false;
    unsigned header_variables = 0;
    unsigned largest_clause_variable = 0;

    const auto isDeclared = [this](unsigned var) { return var <= maxIndex() && !isDeleted(var); };

    std::string line;
    unsigned long line_number = 0;
    while (std::getline(in, line)) {
        ++line_number;
        // Leading blanks do not hide a line: indented clauses are clauses.
        std::size_t start = 0;
        while (start < line.size() && isBlank(line[start])) ++start;
        if (start == line.size()) continue;
        const char kind = line[start];
        LineScanner scan(line, start + 1, line_number, max_variable);

        if (kind == 'c') continue;

        const bool known = kind == '-' || isDigit(kind) ||
                           ((kind == 'p' || kind == 'a' || kind == 'e' || kind == 'd') &&
                            (start + 1 == line.size() || isBlank(line[start + 1])));
        if (!known) LineScanner(line, start, line_number, max_variable).failUnknownKind();

        switch (kind) {
        case 'p': {
            if (scan.nextToken() != "cnf" || scan.atEnd())
                scan.fail("malformed header, expected 'p cnf <variables> <clauses>'");
            const long variables = scan.nextNumber();
            if (scan.atEnd()) scan.fail("malformed header, expected 'p cnf <variables> <clauses>'");
            const std::string clauses = scan.nextToken();
            const bool clauses_ok =
                !clauses.empty() && std::all_of(clauses.begin(), clauses.end(), isDigit);
            if (variables < 0 || !clauses_ok || !scan.atEnd())
                scan.fail("malformed header, expected 'p cnf <variables> <clauses>'");
            // The clause count is not used: a file may hold more or fewer clauses.
            header_seen = true;
            header_variables = static_cast<unsigned>(variables);
            break;
        }
        case 'a':
        case 'e':
            while (!scan.atEnd()) {
                const unsigned var = scan.nextVariable(kind);
                if (var == 0) {
                    scan.expectEnd(kind);
                    break;
                }
                if (isDeclared(var)) scan.fail("variable " + std::to_string(var) + " is declared twice");
                if (kind == 'a') {
                    addVariableA(var);
                    universals.push_back(var);
                } else {
                    addVariableE(var, universals);
                }
            }
            break;
        case 'd': {
            if (scan.atEnd()) scan.fail("'d' line without a variable");
            const unsigned var = scan.nextVariable(kind);
            if (var == 0) scan.fail("'d' line without a variable");
            if (isDeclared(var)) scan.fail("variable " + std::to_string(var) + " is declared twice");
            dependencies.clear();
            while (!scan.atEnd()) {
                const unsigned dependency = scan.nextVariable(kind);
                if (dependency == 0) {
                    scan.expectEnd(kind);
                    break;
                }
                if (dependency > maxIndex() || !isUniversal(dependency))
                    scan.fail("dependency " + std::to_string(dependency) + " of variable " +
                              std::to_string(var) + " is not a universal variable");
                dependencies.push_back(dependency);
            }
            addVariableE(var, dependencies);
            break;
        }
        default:
            // Clause lines. Each 0 ends a clause, so "1 2 0 3 0" holds two;
            // a clause without its 0 ends with the line.
            {
                LineScanner clause_scan(line, start, line_number, max_variable);
                clause.clear();
                bool open = false;
                while (!clause_scan.atEnd()) {
                    const long literal = clause_scan.nextNumber();
                    if (literal == 0) {
                        addClause(clause);
                        clause.clear();
                        open = false;
                        continue;
                    }
                    const unsigned var = static_cast<unsigned>(literal < 0 ? -literal : literal);
                    largest_clause_variable = std::max(largest_clause_variable, var);
                    clause.push_back(dimacsToLit(static_cast<int>(literal)));
                    open = true;
                }
                if (open) addClause(clause);
            }
            break;
        }
    }
    if (in.bad())
        throw UserError("Reading the input failed after line " + std::to_string(line_number) +
                        ": the data is corrupt or truncated");

    // Variables that occur in clauses but in no quantifier line are outermost
    // existentials: they depend on no universal variable.
    if (largest_clause_variable > maxIndex()) updateDatastructure(largest_clause_variable);
    const std::vector<unsigned> none;
    for (const Clause& c : h_clauses)
        for (const unsigned lit : c)
            if (isDeleted(litToVar(lit))) addVariableE(litToVar(lit), none);

    // The Skolem functions must cover every variable the formula uses, even
    // when the header announces fewer.
    if (header_seen) skolem_max_index = header_variables;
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
