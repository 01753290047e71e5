/*
 * Keeps candidate lists of live universal variables and hands them out one at a time as the next
 * variable to expand. The deleted and universal bit vectors are held by reference, so deletions
 * made elsewhere after construction are still seen. The naive order pops from the back, highest
 * variable first. The random order shuffles that list once with a fixed seed. The dependency-size
 * order scans for the fewest dependencies and does not remove its pick. Callers ask
 * moreVariablesToQuantify, then getNextVariableToQuantify, which returns 0 when nothing is left.
 */
#include "core/var_select.hpp"

#include "base/assertion.hpp"

#include <cstdlib>
#include <iostream>
#include <limits>

// Index 0 is skipped because variables start at 1. The ascending order makes popping from the back
// yield the highest variable first.
std::vector<unsigned> liveUniversals(const std::vector<bool>& is_deleted, const std::vector<bool>& is_universal)
{
    std::vector<unsigned> result;
    for (unsigned var = 1; var < is_universal.size(); ++var)
        if (is_universal[var] && !is_deleted[var]) result.push_back(var);
    return result;
}

NaiveVariableSelection::NaiveVariableSelection(const std::vector<bool>& is_deleted,
                                               const std::vector<bool>& is_universal)
    : is_deleted(is_deleted), is_universal(is_universal), variable_list(liveUniversals(is_deleted, is_universal))
{
}

// Deleted entries are dropped lazily and only at the back; deleted entries deeper in stay until
// they reach the back.
bool dropDeletedFromBack(std::vector<unsigned>& list, const std::vector<bool>& is_deleted)
{
    while (!list.empty() && is_deleted[list.back()]) list.pop_back();
    return !list.empty();
}

unsigned popLiveFromBack(std::vector<unsigned>& list, const std::vector<bool>& is_deleted,
                         const std::vector<bool>& is_universal)
{
    // For example, list [3,5,7] with 7 deleted drops 7, returns 5 and leaves [3].
    if (!dropDeletedFromBack(list, is_deleted)) return 0;
    const unsigned result = list.back();
    list.pop_back();
    CORVEL_ASSERT(!is_deleted[result]);
    CORVEL_ASSERT(is_universal[result]);
    return result;
}

bool NaiveVariableSelection::moreVariablesToQuantify() { return dropDeletedFromBack(variable_list, is_deleted); }

unsigned NaiveVariableSelection::getNextVariableToQuantify()
{
    return popLiveFromBack(variable_list, is_deleted, is_universal);
}

RandomVariableSelection::RandomVariableSelection(const std::vector<bool>& is_deleted,
                                                 const std::vector<bool>& is_universal, unsigned seed)
    : NaiveVariableSelection(is_deleted, is_universal), seed(seed)
{
    shuffle();
}

void RandomVariableSelection::setVariableList(const std::vector<unsigned>& list)
{
    variable_list = list;
    shuffle();
}

void RandomVariableSelection::shuffle()
{
    // Reseeding on every call gives the same order for the same list and seed.
    std::srand(seed);
    // Forward Fisher-Yates: position i swaps with a random r in [0, i], so i=1 picks r from {0,1}.
    for (std::size_t i = 1; i < variable_list.size(); ++i) {
        const std::size_t r = static_cast<std::size_t>(std::rand()) % (i + 1);
        if (r != i) std::swap(variable_list[i], variable_list[r]);
    }
}

DependencySizeVariableSelection::DependencySizeVariableSelection(const std::vector<bool>& is_deleted,
                                                                 const std::vector<bool>& is_universal,
                                                                 const DependencySets& dependencies)
    : is_deleted(is_deleted), is_universal(is_universal), dependencies(dependencies),
      variable_list(liveUniversals(is_deleted, is_universal))
{
}

bool DependencySizeVariableSelection::moreVariablesToQuantify()
{
    dropDeletedFromBack(variable_list, is_deleted);
    CORVEL_ASSERT(variable_list.empty() ||
                  (is_universal[variable_list.back()] && !is_deleted[variable_list.back()]));
    return !variable_list.empty();
}

unsigned DependencySizeVariableSelection::getNextVariableToQuantify()
{
    // This also trims deleted entries from the back and answers 0 on an empty list.
    if (!moreVariablesToQuantify()) return 0;
    // Chosen entries stay in the list; once expanded they are deleted and
    // skipped. The first entry wins ties.
    unsigned result = 0;
    // Any real dependency set is smaller than this sentinel, so the first live entry always
    // replaces it.
    std::size_t fewest = std::numeric_limits<std::uint32_t>::max();
    for (const unsigned var : variable_list) {
        // Deleted entries not at the back are still in the list and are filtered here. With
        // [2,4,6] and sizes 3,1,1, the result is 4.
        if (!is_universal[var] || is_deleted[var]) continue;
        if (dependencies[var].size() < fewest) {
            fewest = dependencies[var].size();
            result = var;
        }
    }
    CORVEL_ASSERT(result != 0);
    return result;
}

void DependencySizeVariableSelection::setVariableList(const std::vector<unsigned>& list)
{
    variable_list = list;
    CORVEL_ASSERT(checkConsistency());
}

bool DependencySizeVariableSelection::checkConsistency() const
{
    const std::size_t length = is_universal.size();
    // All three vectors are indexed by variable number, so their lengths must agree.
    if (is_deleted.size() != length || dependencies.size() != length) {
        std::cerr << "[ERROR] " << __FILE__ << ":" << __LINE__ << " Lengths do not match" << std::endl;
        return false;
    }
    for (const unsigned var : variable_list) {
        if (var >= length) {
            std::cerr << "[ERROR] " << __FILE__ << ":" << __LINE__ << " Variable index " << var << " is too large"
                      << std::endl;
            return false;
        }
        // Deleted existentials are tolerated because every selection step skips deleted entries.
        if (!is_deleted[var] && !is_universal[var]) {
            std::cerr << "[ERROR] " << __FILE__ << ":" << __LINE__ << " Existential variable " << var
                      << " in elimination list" << std::endl;
            return false;
        }
    }
    return true;
}
