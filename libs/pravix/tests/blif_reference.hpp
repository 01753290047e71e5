// A reference netlist for ABC's equivalence check, built from truth tables
// alone: one minterm row per true row over the named inputs.
#pragma once

#include "graph_functions.hpp"

#include <sstream>
#include <string>
#include <vector>

namespace reference {

// inputVars[j] is the truth-table variable of input inputNames[j]; tables are
// over n >= every inputVars[j] + 1 variables and depend on no other variable.
inline std::string blif(const std::vector<std::string>& inputNames, const std::vector<unsigned>& inputVars,
                        const std::vector<std::string>& outputNames, const std::vector<tt::Table>& tables) {
    std::ostringstream s;
    s << ".model reference\n.inputs";
    for (const std::string& name : inputNames)
        s << " " << name;
    s << "\n.outputs";
    for (const std::string& name : outputNames)
        s << " " << name;
    s << "\n";
    for (std::size_t k = 0; k < tables.size(); ++k) {
        // A cover without rows is constant 0 only when the node has no fanins.
        s << ".names";
        if (!tables[k].isZero())
            for (const std::string& name : inputNames)
                s << " " << name;
        s << " " << outputNames[k] << "\n";
        for (std::size_t row = 0; row < (std::size_t(1) << inputVars.size()); ++row) {
            std::size_t a = 0;
            for (std::size_t j = 0; j < inputVars.size(); ++j)
                if ((row >> j) & 1)
                    a |= std::size_t(1) << inputVars[j];
            if (!tables[k].get(a))
                continue;
            for (std::size_t j = 0; j < inputVars.size(); ++j)
                s << (((row >> j) & 1) ? '1' : '0');
            s << (inputVars.empty() ? "1\n" : " 1\n");
        }
    }
    s << ".end\n";
    return s.str();
}

} // namespace reference
