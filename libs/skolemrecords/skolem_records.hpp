// The Skolem records that more than the solver core appends to the Skolem
// trail: the base class, the trail itself, and the records of units,
// equivalences and detected gates. The clause-level preprocessor includes
// only this header; the records of the graph-based elimination steps live in
// core/skolem.hpp of the solver.
//
// The trail is replayed from the newest to the oldest record. When a record
// is replayed, every variable that was still free in the formula at the time
// of its step already has its Skolem function in the result table (the steps
// that removed those variables happened later), so each record only has to
// express the variables it removed in terms of the table.
#pragma once

#include <pravix/edge_ref.hpp>
#include <pravix/graph.hpp>

#include <deque>
#include <map>
#include <memory>
#include <vector>

using SkolemTable = std::map<unsigned, pravix::EdgeRef>;

class SkolemEntry {
public:
    virtual ~SkolemEntry() = default;
    virtual void computeSkolem(pravix::Graph* manager, const std::vector<pravix::EdgeRef>& var2aig,
                               SkolemTable& result) = 0;
};

using SkolemTrail = std::deque<std::unique_ptr<SkolemEntry>>;

// A literal made true by a unit, pure or irrelevant variable, or by a model.
class SkolemUnitPure : public SkolemEntry {
public:
    SkolemUnitPure(unsigned var, bool negated);
    void computeSkolem(pravix::Graph* manager, const std::vector<pravix::EdgeRef>& var2aig,
                       SkolemTable& result) override;

private:
    unsigned lit;
};

// A variable replaced by an equivalent literal: lit is what the variable's
// positive literal equals.
class SkolemEquiv : public SkolemEntry {
public:
    SkolemEquiv(unsigned var, unsigned lit);
    void computeSkolem(pravix::Graph* manager, const std::vector<pravix::EdgeRef>& var2aig,
                       SkolemTable& result) override;

private:
    unsigned var;
    unsigned lit;
};

// A variable defined as the AND (type 0) or the two-input XOR (type 1) of
// literals, complemented when negated is set.
class SkolemGate : public SkolemEntry {
public:
    SkolemGate(unsigned output, unsigned type, bool negated, std::vector<unsigned> inputs);
    void computeSkolem(pravix::Graph* manager, const std::vector<pravix::EdgeRef>& var2aig,
                       SkolemTable& result) override;

private:
    unsigned output;
    unsigned type;
    bool negated;
    std::vector<unsigned> inputs;
};
