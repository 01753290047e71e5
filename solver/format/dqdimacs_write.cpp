// DQDIMACS and QDIMACS writers: one quantifier line or clause per line.
#include "format/dqdimacs.hpp"

#include "base/assertion.hpp"
#include "base/literals.hpp"
#include "process/errors.hpp"

#include <ostream>

namespace {

void checkStream(const std::ostream& out)
{
    if (!out) throw UserError("Could not write to output stream!");
}

void writeHeader(std::ostream& out, const dqdimacs::Formula& formula)
{
    if (formula.variables) out << "p cnf " << *formula.variables << ' ' << formula.clauses.size() << '\n';
}

// "a 1 2 " or "e 3 ": the kind, then each variable followed by a blank.
void writeLineStart(std::ostream& out, char kind, const std::vector<unsigned>& variables)
{
    out << kind << ' ';
    for (const unsigned var : variables) out << var << ' ';
}

// Flushing shows a failure that the buffer has hidden so far.
void finish(std::ostream& out, const dqdimacs::Formula& formula)
{
    printClauses(out, formula.clauses);
    out.flush();
    checkStream(out);
}

}  // namespace

namespace dqdimacs {

void write(std::ostream& out, const Formula& formula)
{
    checkStream(out);
    writeHeader(out, formula);
    for (const QuantifierBlock& block : formula.prefix) {
        if (block.kind != 'd') {
            writeLineStart(out, block.kind, block.variables);
            out << "0\n";
            continue;
        }
        for (const unsigned var : block.variables) {
            out << "d " << var << ' ';
            for (const unsigned dependency : block.dependencies) out << dependency << ' ';
            out << "0\n";
        }
    }
    finish(out, formula);
}

void writeQdimacs(std::ostream& out, const Formula& formula)
{
    checkStream(out);
    writeHeader(out, formula);
    for (std::size_t i = 0; i < formula.prefix.size(); ++i) {
        const QuantifierBlock& block = formula.prefix[i];
        CORVEL_ASSERT(block.kind == 'a' || block.kind == 'e');
        writeLineStart(out, block.kind, block.variables);
        // The blocks of the chain have always been closed by " 0", so their
        // lines end in two blanks and the 0; the last block, the variables
        // outside the chain, by "0". Both read alike; written files stay the
        // same from one version to the next.
        out << (i + 1 < formula.prefix.size() ? " 0\n" : "0\n");
    }
    finish(out, formula);
}

}  // namespace dqdimacs

std::ostream& printClause(std::ostream& out, const std::vector<unsigned>& clause)
{
    for (const unsigned lit : clause) {
        CORVEL_ASSERT(lit >= 2);
        out << litToDimacs(lit) << ' ';
    }
    return out << "0\n";
}

std::ostream& printClauses(std::ostream& out, const std::vector<std::vector<unsigned>>& clauses)
{
    for (const auto& clause : clauses) printClause(out, clause);
    return out;
}
