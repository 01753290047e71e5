// Consistency check of the prefix tables and debug printers.
#include "core/debug.hpp"

#include "base/assertion.hpp"
#include "core/henkinsolver.hpp"

#include <iostream>

// True when all three tables have one length, every deleted variable has an empty set, and every
// listed partner is in range and lists the variable back, so each dependency is stored on both of
// its variables. Index 0 is not checked.
bool Henkinsolver::consistency_of_prefix_lists() const
{
    const std::size_t size = h_dependencies.size();
    // Checked first, so the loop below can index all three tables with any var below size.
    if (h_universal.size() != size || h_deleted.size() != size) return false;
    for (std::size_t var = 1; var < size; ++var) {
        const std::set<unsigned>& deps = h_dependencies[var];
        if (h_deleted[var]) {
            if (!deps.empty()) return false;
            continue;
        }
        for (const unsigned partner : deps) {
            if (partner >= size) return false;
            // A deleted partner has an empty set and therefore fails here.
            if (h_dependencies[partner].count(static_cast<unsigned>(var)) == 0) return false;
        }
    }
    return true;
}

void Henkinsolver::printDependencyList(bool show_deleted) const
{
    CORVEL_ASSERT(consistency_of_prefix_lists());
    // An empty table prints one message and no entries.
    if (h_dependencies.empty()) {
        std::cout << "The prefix list is empty.";
    } else {
        for (unsigned var = 1; var <= maxIndex(); ++var) {
            if (isDeleted(var)) {
                if (show_deleted) std::cout << " - " << var << " is deleted." << std::endl;
                continue;
            }
            // Each live variable prints as, for example, " - 3(E) -> 1 2 " for an existential 3
            // that depends on 1 and 2.
            std::cout << " - " << var << "(" << (isUniversal(var) ? "A" : "E") << ") -> ";
            if (h_dependencies[var].empty()) std::cout << "(no dependencies)";
            for (const unsigned partner : h_dependencies[var]) std::cout << partner << ' ';
            std::cout << std::endl;
        }
    }
    std::cout << std::endl;
}

void printVariableSet(std::ostream& out, const std::set<unsigned>& variables)
{
    for (const unsigned var : variables) out << var << ' ';
}

void printGraph(const std::map<unsigned, std::set<unsigned>>& graph)
{
    std::cout << "Current graph: " << std::endl;
    for (const auto& [var, successors] : graph) {
        // An empty successor set prints as "variable 4 has no successors ".
        std::cout << "  - variable " << var << " has " << (successors.empty() ? "no " : "") << "successors ";
        printVariableSet(std::cout, successors);
        std::cout << std::endl;
    }
}
