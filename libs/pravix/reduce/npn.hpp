// NPN classification of the 65536 functions of four inputs.
//
// A truth table (FourInputFunction) has bit m set when the function is true
// for the input values given by the bits of m, input i being bit i; the four
// inputs are therefore 0xAAAA, 0xCCCC, 0xF0F0 and 0xFF00.
//
// A transformation word relates two tables of one class:
//   bit 0            o, negation of the output
//   bit 1 + i        n_i, negation of input i
//   bits 5+2i, 6+2i  p_i, the position that feeds input i (p_0..p_3 permute 0..3)
// Applied to g it gives h(x) = o ^ g(x_{p_0} ^ n_0, ..., x_{p_3} ^ n_3).
//
// Classes are numbered 0..221 in increasing order of their canonical function,
// the numerically smallest table of the class. The table is computed once, on
// first use, by the rule that makes every row's inverse transformation the
// first word in the order (o, negation mask 0..15, permutations in
// lexicographic order) that turns the canonical function into the row's table.
#pragma once

#include <cstdint>

namespace pravix {

using FourInputFunction = std::uint16_t;

struct NPNClassAndTransformations {
    std::uint32_t npnClass;
    // Turns this row's table into the class's canonical function.
    std::uint32_t transformation;
    // Turns the canonical function into this row's table.
    std::uint32_t inverseTransformation;
};

namespace npn {

constexpr int numClasses = 222;
constexpr std::uint32_t identityTransformation = 0x1C80;
constexpr FourInputFunction inputTable[4] = {0xAAAA, 0xCCCC, 0xF0F0, 0xFF00};

constexpr bool outputNegation(std::uint32_t word) { return (word & 1) != 0; }
constexpr bool inputNegation(std::uint32_t word, int i) { return ((word >> (1 + i)) & 1) != 0; }
constexpr unsigned position(std::uint32_t word, int i) { return (word >> (5 + 2 * i)) & 3; }

// Builds a word; positions[i] is p_i.
std::uint32_t makeTransformation(bool outputNeg, unsigned negationMask, const unsigned positions[4]);
// The word that undoes the given one.
std::uint32_t invertTransformation(std::uint32_t word);
FourInputFunction applyTransformation(std::uint32_t word, FourInputFunction g);

// Set of inputs the function depends on, bit i for input i.
unsigned supportMask(FourInputFunction f);

// The 65536 rows, indexed by the truth table.
const NPNClassAndTransformations* table();
// Canonical function of each class.
const FourInputFunction* canonicalFunctions();

} // namespace npn

inline const NPNClassAndTransformations& npnRow(FourInputFunction f) { return npn::table()[f]; }

} // namespace pravix
