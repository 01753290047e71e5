// Skolem records of the graph-based elimination steps. The base class, the
// trail and the records that the clause-level preprocessor makes as well are
// in skolem_records.hpp (libs/skolemrecords).
#pragma once

#include "skolem_records.hpp"

#include <map>
#include <ostream>
#include <vector>

// Existential quantification of exVars from matrix: each variable's function
// is a cofactor of the partially quantified matrix. Factoring reports each
// function on `notices`.
class SkolemQExist : public SkolemEntry {
public:
    template <class Iterator>
    SkolemQExist(Iterator first, Iterator last, const pravix::EdgeRef& matrix,
                 const std::map<unsigned, unsigned>& aigvar2solvervar, bool interpolation, bool factoring,
                 std::ostream& notices)
        : exVars(first, last), matrix(matrix), aigvar2solvervar(aigvar2solvervar), interpolation(interpolation),
          factoring(factoring), notices(notices)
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
    std::ostream& notices;
};

// Removal of the dependency of variable on uVar: eVar0 stood for variable
// where uVar is false, its new copy eVar1 where uVar is true.
class SkolemDepElim : public SkolemEntry {
public:
    SkolemDepElim(unsigned uVar, unsigned variable, unsigned eVar0, unsigned eVar1)
        : uVar(uVar), variable(variable), eVar0(eVar0), eVar1(eVar1)
    {
    }
    void computeSkolem(pravix::Graph* manager, const std::vector<pravix::EdgeRef>& var2aig,
                       SkolemTable& result) override;

private:
    unsigned uVar;
    unsigned variable;
    unsigned eVar0;
    unsigned eVar1;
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
