// Three-valued truth value and the literal encoding of the clause-level
// preprocessor.
//
// A variable is an int from 0 upwards; its literals are 2v (positive) and
// 2v + 1 (negative), so the two literals of a variable are neighbours in any
// ascending literal array and the complement is a flip of the lowest bit.
#pragma once

#include <cassert>
#include <ostream>

namespace qbf {

inline int lit(int v) { return 2 * v; }
inline int var(int l) { return l >> 1; }
inline int negate(int l) { return l ^ 1; }
// Signed DIMACS form, for printing only.
inline int dimacs(int l) { return (l & 1) != 0 ? -(l >> 1) : (l >> 1); }

enum LBool { LFalse = 0, LTrue = 1, LUnknown = 2 };

inline bool toBool(LBool value)
{
    assert(value != LUnknown);
    return value == LTrue;
}

inline LBool toLBool(bool value) { return value ? LTrue : LFalse; }

std::ostream& operator<<(std::ostream& out, LBool value);

} // namespace qbf
