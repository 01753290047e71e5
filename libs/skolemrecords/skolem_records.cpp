/*
 * Replays the preprocessor's Skolem records, each writing into the shared table the function of
 * the variable it removed. Literals use the encoding 2*var+sign, and variable 0 is never used, so
 * a literal's index is at least 2.
 */
#include "skolem_records.hpp"

#include <cassert>
#include <iostream>

namespace {

// The table entry of the literal's variable, complemented for a negative
// literal; the variable must have its function already.
pravix::EdgeRef literalFunction(const SkolemTable& result, unsigned lit)
{
    // Dividing by two gives the variable and the low bit gives the sign; for example, 9 is
    // variable 4, negated.
    assert(lit >= 2);
    const auto found = result.find(lit >> 1);
    // A missing entry means the replay order was broken; the message names the variable before the
    // assert stops the run.
    if (found == result.end()) {
        std::cerr << "Skolem function for variable " << (lit >> 1) << " is missing." << std::endl;
        assert(found != result.end());
    }
    return found->second.notIf((lit & 1u) != 0);
}

} // namespace

SkolemUnitPure::SkolemUnitPure(unsigned var, bool negated) : lit(2 * var + (negated ? 1u : 0u))
{
    assert(var >= 1);
}

void SkolemUnitPure::computeSkolem(pravix::Graph* manager, const std::vector<pravix::EdgeRef>&,
                                   SkolemTable& result)
{
    assert(lit >= 2);
    // A unit or pure literal becomes a constant: a negative literal makes its variable constant
    // false.
    result[lit >> 1] = (lit & 1u) != 0 ? manager->constantFalse() : manager->constantTrue();
}

SkolemEquiv::SkolemEquiv(unsigned var, unsigned lit) : var(var), lit(lit) {}

void SkolemEquiv::computeSkolem(pravix::Graph*, const std::vector<pravix::EdgeRef>&, SkolemTable& result)
{
    assert(lit >= 2);
    // The replacing literal's variable must already be in the table, which holds only when records
    // replay newest first.
    const auto replaced_by_aig = result.find(lit >> 1);
    assert(replaced_by_aig != result.end());
    result[var] = replaced_by_aig->second.notIf((lit & 1u) != 0);
}

SkolemGate::SkolemGate(unsigned output, unsigned type, bool negated, std::vector<unsigned> inputs)
    : output(output), type(type), negated(negated), inputs(std::move(inputs))
{
}

void SkolemGate::computeSkolem(pravix::Graph* manager, const std::vector<pravix::EdgeRef>&, SkolemTable& result)
{
    std::vector<pravix::EdgeRef> gate_input;
    gate_input.reserve(inputs.size());
    for (const unsigned lit : inputs) gate_input.push_back(literalFunction(result, lit));
    pravix::EdgeRef g;
    if (type == 0) {
        // Type 0 is an AND over any number of inputs; only type 1 (XOR) is limited to two.
        g = manager->And(gate_input);
    } else {
        assert(type == 1 && "Invalid gate type!");
        assert(gate_input.size() == 2 && "Only XOR gates with 2 inputs are supported!");
        g = gate_input[0] ^ gate_input[1];
    }
    // The complement is applied after the gate, so a negated AND becomes a NAND of the inputs.
    result[output] = g.notIf(negated);
}
