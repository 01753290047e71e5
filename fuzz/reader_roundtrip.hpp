// The property the reader fuzz target checks, shared with the unit tests
// that replay the seed corpus.
#pragma once

#include "base/literals.hpp"
#include "format/dqdimacs.hpp"
#include "process/errors.hpp"

#include <boost/iostreams/filter/gzip.hpp>
#include <boost/iostreams/filtering_stream.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace readerfuzz {

// Reads the bytes as a DQDIMACS file (through the gzip decompressor when they
// start with the gzip magic bytes). Empty when the reader refused the input
// with a UserError.
inline std::optional<dqdimacs::Formula> readBytes(const std::string& bytes, unsigned max_variable)
{
    std::istringstream plain(bytes);
    try {
        if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
            static_cast<unsigned char>(bytes[1]) == 0x8b) {
            boost::iostreams::filtering_istream in;
            in.push(boost::iostreams::gzip_decompressor(15, 4096));
            in.push(plain);
            return dqdimacs::parse(in, max_variable);
        }
        return dqdimacs::parse(plain, max_variable);
    } catch (const UserError&) {
        return std::nullopt;
    }
}

// For an accepted input: numbers within the limit, every variable declared at
// most once, every dependency a universal variable declared before, one
// variable per 'd' line, and a write/read round trip that gives the same
// record. Returns an empty text when all hold, otherwise what failed.
inline std::string checkAccepted(const dqdimacs::Formula& formula, unsigned max_variable)
{
    if (formula.variables && *formula.variables > max_variable) return "header count above the limit";
    enum : char { NONE, UNIVERSAL, EXISTENTIAL };
    std::vector<char> declared(max_variable + 1, NONE);
    for (const dqdimacs::QuantifierBlock& block : formula.prefix) {
        if (block.kind != 'd' && !block.dependencies.empty()) return "dependencies outside a 'd' line";
        if (block.kind == 'd' && block.variables.size() != 1) return "a 'd' line without exactly one variable";
        for (const unsigned dependency : block.dependencies)
            if (dependency > max_variable || declared[dependency] != UNIVERSAL)
                return "dependency " + std::to_string(dependency) + " is no universal declared before";
        for (const unsigned var : block.variables) {
            if (var == 0 || var > max_variable) return "variable " + std::to_string(var) + " out of range";
            if (declared[var] != NONE) return "variable " + std::to_string(var) + " declared twice";
            declared[var] = block.kind == 'a' ? UNIVERSAL : EXISTENTIAL;
        }
    }
    for (const dqdimacs::Clause& clause : formula.clauses)
        for (const unsigned lit : clause)
            if (litToVar(lit) == 0 || litToVar(lit) > max_variable) return "literal out of range";

    std::ostringstream written;
    dqdimacs::write(written, formula);
    const std::optional<dqdimacs::Formula> again = readBytes(written.str(), max_variable);
    if (!again) return "written formula refused:\n" + written.str();
    if (!(*again == formula)) return "written formula reads back differently:\n" + written.str();
    return "";
}

}  // namespace readerfuzz
