// Binary AIGER output of graph functions (the Skolem-function file).
#pragma once

#include <EdgeRef.hpp>

#include <iosfwd>
#include <string>
#include <vector>

// Writes the cones of the outputs as one binary AIGER circuit with an output
// per handle, in order; inputs carry their graph names, outputs the given
// names. At least one output, and one name per output.
void writeBinaryAIGER(std::ostream& out, const std::vector<pravix::EdgeRef>& outputs,
                      const std::vector<std::string>& names);
