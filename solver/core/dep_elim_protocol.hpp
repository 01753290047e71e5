// The dependency-elimination script's protocol: the prefix as the script reads
// it, and its answer read back and checked against the prefix.
//
// The script is told the universal variables ("a ... 0"), the existentials
// that depend on all of them ("e ... 0"), every other existential with its
// dependencies and, as negative numbers, its don't-cares ("d E X -Y ... 0"),
// and "." at the end. It answers with records "D E U... 0" (remove the
// dependencies of E on U...), "V U... 0" (expand U...) and "C N" (its cost).
#pragma once

#include "core/var_select.hpp"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

// Writes the prefix given by the solver's tables (index = variable, index 0
// unused). Don't-cares are sent only where they name a live universal, and
// dont_cares may be shorter than the other tables.
void writeDepElimPrefix(std::ostream& out, const std::vector<bool>& universal, const std::vector<bool>& deleted,
                        const DependencySets& dependencies, const DependencySets& dont_cares);

struct DepElimAnswer {
    // Universals to split each existential on, in the answer's order; the
    // map keeps the existentials ascending.
    std::map<unsigned, std::vector<unsigned>> removals;
    std::vector<unsigned> expansions;  // in the answer's order
    std::uint64_t cost = 0;            // the last "C" record, 0 without one
};

// Reads the script's answer and checks it against the prefix: every record
// well formed, each "D" an existential followed by universals, each "V" entry
// universal, all within the tables, at least one record, and a chain of
// dependency sets once the answer is carried out. Anything else throws
// UserError("Illegal elimination specification!").
DepElimAnswer readDepElimAnswer(const std::string& text, const std::vector<bool>& universal,
                                const std::vector<bool>& deleted, const DependencySets& dependencies);
