// The DQDIMACS format on its own: a formula record, the reader, the DQDIMACS
// writer and the QDIMACS writer for a formula whose prefix is a chain, and
// formula files (gzip when the name ends in "gz" or "GZ", else plain text).
//
// Everything here throws UserError (errors.hpp) on input or output the user
// can cause: malformed or corrupt text, a file that cannot be opened, a
// stream that fails.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace dqdimacs {

// Literals in the solver's internal form (literals.hpp).
using Clause = std::vector<unsigned>;

// One 'a' or 'e' line, or the 'd' lines of variables that share one
// dependency set (one line per variable). An 'e' line depends on every
// universal variable of the 'a' lines before it.
struct QuantifierBlock {
    char kind = 'e';  // 'a', 'e' or 'd'
    std::vector<unsigned> variables;
    std::vector<unsigned> dependencies;  // 'd' only, in the order written
};

// A formula as its file states it. Variables that occur only in clauses stay
// undeclared here; what they mean is the reader's caller's business.
struct Formula {
    std::optional<unsigned> variables;  // the header's count; none without a header
    std::vector<QuantifierBlock> prefix;
    std::vector<Clause> clauses;
};

inline bool operator==(const QuantifierBlock& a, const QuantifierBlock& b)
{
    return a.kind == b.kind && a.variables == b.variables && a.dependencies == b.dependencies;
}

inline bool operator==(const Formula& a, const Formula& b)
{
    return a.variables == b.variables && a.prefix == b.prefix && a.clauses == b.clauses;
}

// Reads a formula. Quantifier lines end with their line; a clause ends at its
// 0, over any line breaks, and a last clause without its 0 still counts.
// Variable numbers above max_variable are refused, as is every line that
// could change the formula unnoticed: each error names its line.
Formula parse(std::istream& in, unsigned max_variable);
// The named file; a missing file or a directory cannot be opened.
Formula parseFile(const std::string& name, unsigned max_variable);

// Writes "p cnf" with the header's count (no header without one), the prefix
// and the clauses, one line each.
void write(std::ostream& out, const Formula& formula);
// The same as QDIMACS, for a prefix of 'a' and 'e' blocks whose last block
// holds the variables outside the chain.
void writeQdimacs(std::ostream& out, const Formula& formula);
// Creates or replaces the named file with what write puts on the stream,
// gzip-compressed when the name says so.
void writeFile(const std::string& name, const std::function<void(std::ostream&)>& write);

}  // namespace dqdimacs

// One clause in DIMACS form, each literal followed by a blank, then "0".
std::ostream& printClause(std::ostream& out, const std::vector<unsigned>& clause);
std::ostream& printClauses(std::ostream& out, const std::vector<std::vector<unsigned>>& clauses);
