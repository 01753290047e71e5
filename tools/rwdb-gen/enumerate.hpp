// Exhaustive enumeration of small AND-inverter structures over four inputs.
#pragma once

#include "structure.hpp"

#include <functional>

namespace rwdbgen {

// Calls found(structure, its function) for every structure of exactly `gates`
// gates (0 gates: every input literal) that could be a smallest implementation
// of its function: every gate but the last feeds a later gate, and no gate
// computes a constant or the function of an earlier node or its complement,
// since either would let a smaller structure compute the same.
void enumerateStructures(int gates, const std::function<void(const Structure&, FourInputFunction)>& found);

} // namespace rwdbgen
