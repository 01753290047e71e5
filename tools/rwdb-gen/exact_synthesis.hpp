// SAT-based exact synthesis of AND-inverter structures through satcore.
#pragma once

#include "structure.hpp"

#include <cstdint>

namespace rwdbgen {

enum class SynthesisOutcome { Found, None, Unknown };

// Looks for structures of exactly `gates` gates that compute f and read only
// the inputs f depends on, and appends up to maxSolutions structurally distinct
// ones. None means no such structure exists; Unknown that a solve ran out of
// its conflict budget before the first solution was found.
SynthesisOutcome synthesize(FourInputFunction f, int gates, std::size_t maxSolutions, std::int64_t conflictBudget,
                            std::vector<Structure>& solutions);

} // namespace rwdbgen
