// Skolem records: one per elimination step that removes or fixes variables.
//
// The trail of records is replayed from the newest to the oldest. When a
// record is replayed, every variable that was still free in the formula at the
// time of its step already has its Skolem function in the result table (the
// steps that removed those variables happened later), so each record only has
// to express the variables it removed in terms of the table.
#pragma once

#include <pravix/edge_ref.hpp>
#include <pravix/graph.hpp>

#include <map>
#include <vector>

using SkolemTable = std::map<unsigned, pravix::EdgeRef>;

class SkolemEntry {
public:
    virtual ~SkolemEntry() = default;
    virtual void computeSkolem(pravix::Graph* manager, const std::vector<pravix::EdgeRef>& var2aig,
                               SkolemTable& result) = 0;
};

// A literal made true by a unit, pure or irrelevant variable, or by a model.
class SkolemUnitPure : public SkolemEntry {
public:
    SkolemUnitPure(unsigned var, bool negated);
    void computeSkolem(pravix::Graph* manager, const std::vector<pravix::EdgeRef>& var2aig,
                       SkolemTable& result) override;

private:
    unsigned lit;
};

// Existential quantification of exVars from matrix: each variable's function
// is a cofactor of the partially quantified matrix.
class SkolemQExist : public SkolemEntry {
public:
    template <class Iterator>
    SkolemQExist(Iterator first, Iterator last, const pravix::EdgeRef& matrix,
                 const std::map<unsigned, unsigned>& aigvar2solvervar, bool interpolation, bool factoring)
        : exVars(first, last), matrix(matrix), aigvar2solvervar(aigvar2solvervar), interpolation(interpolation),
          factoring(factoring)
    {
        checkNotEmpty();
    }
    void computeSkolem(pravix::Graph* manager, const std::vector<pravix::EdgeRef>& var2aig,
                       SkolemTable& result) override;

private:
    void checkNotEmpty() const;

    std::vector<unsigned> exVars;
    pravix::EdgeRef matrix;
    // The solver's map from graph inputs to solver variables; the solver owns
    // it and outlives every record.
    const std::map<unsigned, unsigned>& aigvar2solvervar;
    bool interpolation;
    bool factoring;
};

// Universal expansion of uVar: vars1[i] is the copy of vars[i] that stood for
// it where uVar is true.
class SkolemQHenkin : public SkolemEntry {
public:
    SkolemQHenkin(unsigned uVar, std::vector<unsigned> vars, std::vector<unsigned> copies)
        : uVar(uVar), vars(vars), vars0(std::move(vars)), vars1(std::move(copies))
    {
    }
    void computeSkolem(pravix::Graph* manager, const std::vector<pravix::EdgeRef>& var2aig,
                       SkolemTable& result) override;

private:
    unsigned uVar;
    std::vector<unsigned> vars;
    std::vector<unsigned> vars0;
    std::vector<unsigned> vars1;
};
