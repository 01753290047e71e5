// Printers for variable graphs (dependency lists are printed by
// Henkinsolver::printDependencyList, clauses by printClauses in dqdimacs.hpp).
#pragma once

#include <iosfwd>
#include <map>
#include <set>

void printVariableSet(std::ostream& out, const std::set<unsigned>& variables);
void printGraph(const std::map<unsigned, std::set<unsigned>>& graph);
