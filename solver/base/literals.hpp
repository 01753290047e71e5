// Literal conversions of the solver core.
//
// Internally a literal of variable v is 2*v (positive) or 2*v + 1 (negative),
// so the complement is a flip of the lowest bit and the variable a shift.
// Files and external tools use the signed DIMACS form instead.
#pragma once

#include <cstdlib>

inline unsigned varToLit(unsigned var, bool negated)
{
    return 2 * var + (negated ? 1u : 0u);
}

inline unsigned litToVar(unsigned lit) { return lit >> 1; }

inline bool isNegated(unsigned lit) { return (lit & 1u) != 0; }

inline int litToDimacs(unsigned lit)
{
    const int var = static_cast<int>(litToVar(lit));
    return isNegated(lit) ? -var : var;
}

// The caller guarantees d != 0 and |d| within the variable range.
inline unsigned dimacsToLit(int d)
{
    return d < 0 ? varToLit(static_cast<unsigned>(-static_cast<long>(d)), true)
                 : varToLit(static_cast<unsigned>(d), false);
}
