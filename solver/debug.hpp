// Printers for clauses and variable graphs (dependency lists are printed by
// Henkinsolver::printDependencyList).
#pragma once

#include <iosfwd>
#include <map>
#include <set>
#include <vector>

// One clause in DIMACS form, each literal followed by a blank, then "0".
std::ostream& printClause(std::ostream& out, const std::vector<unsigned>& clause);
std::ostream& printClauses(std::ostream& out, const std::vector<std::vector<unsigned>>& clauses);

void printVariableSet(std::ostream& out, const std::set<unsigned>& variables);
void printGraph(const std::map<unsigned, std::set<unsigned>>& graph);
