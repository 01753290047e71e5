// A small AND-inverter structure over the four inputs of a rewriting-database
// function: literals are 2 * id + complement, ids 0..3 are the inputs and id
// 4 + g is gate g, whose fanins refer to smaller ids.
#pragma once

#include "reduce/npn.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace rwdbgen {

using pravix::FourInputFunction;

struct Structure {
    std::vector<std::array<int, 2>> gates;
    int root = 0;
};

FourInputFunction evaluate(const Structure& s);

// The same structure fed through a transformation word: input i receives
// input p_i complemented by n_i, and the root is complemented by o. A
// structure computing f, transformed by f's row's transformation, computes
// the canonical function of f's class.
Structure transform(const Structure& s, std::uint32_t word);

// A key equal for two structures exactly when their strashed forms coincide.
// Used on structures without duplicate gates, whose tree expansions then
// determine them.
std::string canonicalKey(const Structure& s);

} // namespace rwdbgen
