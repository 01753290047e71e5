// Implementations by Shannon decomposition: f = x ? f1 : f0 over one input
// x, from given implementations of the two cofactors, with every gate the
// three parts have in common shared. They bound the size of the classes that
// the exhaustive enumeration leaves open.
#pragma once

#include "structure.hpp"

#include <functional>

namespace rwdbgen {

// Builds structures gate by gate with structural hashing.
class Builder {
public:
    int input(int i) const { return 2 * i; }
    // The literal of a AND b; a and b must be different functions that are
    // not complements of each other.
    int conjoin(int a, int b);
    // Copies a structure in and returns the literal of its root.
    int embed(const Structure& s);
    Structure finish(int root) const;

private:
    Structure _s;
};

// One structure per input of f's support, smallest first. implementation(g)
// must give a structure computing g for every function of at most three
// inputs.
std::vector<Structure> shannonDecompositions(FourInputFunction f,
                                             const std::function<Structure(FourInputFunction)>& implementation);

} // namespace rwdbgen
