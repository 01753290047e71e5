// Quantifier kind of a variable of the clause-level preprocessor.
#pragma once

#include <ostream>

namespace qbf {

enum Quantor { Existential = 0, Universal = 1 };

// Prints "e" or "a".
std::ostream& operator<<(std::ostream& out, Quantor quantor);

} // namespace qbf
