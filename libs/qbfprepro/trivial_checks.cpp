// Trivial checks by SAT: the clauses without universal literals being
// unsatisfiable makes the formula false (trivial falsity); the matrix with
// every universal literal deleted being satisfiable makes it true (trivial
// truth), with that model as constant Skolem functions.
#include "instance.hpp"

#include "satcore.hpp"

#include <cassert>
#include <iostream>
#include <map>

namespace qbf {

namespace {

// Existential variables mapped to SAT variables, as the checks see them.
class ExistentialProblem {
public:
    explicit ExistentialProblem(const Instance& instance) : varmap(instance._variables, -1), _instance(instance) {}

    // Takes the SAT variable from varmap and the polarity from the low bit, where an odd literal
    // is the negative one. For example, with varmap[3] == 5 the negative literal of variable 3
    // becomes mkLit(5, true). The variable must already be mapped.
    satcore::Lit translate(int l) const
    {
        assert(varmap[var(l)] != (-1));
        return satcore::mkLit(varmap[var(l)], (l & 1) != 0);
    }

    // Each pending unit of the instance becomes a unit clause. So the SAT problem sees values that
    // are queued but not yet propagated.
    void addUnits()
    {
        for (const int u : _instance._unit) {
            assert(_instance._literals[u]->_quantor == Existential);
            assert(varmap[var(u)] != (-1));
            solver.addClause(translate(u));
        }
    }

    // Binary clauses, all or only those without a universal literal.
    void addBinaries(bool existentialOnly)
    {
        // An implication l -> j stands for the binary clause (-l or j). Unit propagation keeps
        // each binary clause in two lists, l -> t and -t -> -l, so each binary is added twice,
        // which does not change the answer. With existentialOnly, the clause is skipped if either
        // of its literals is universal.
        for (int l = 0; l < 2 * _instance._variables; ++l) {
            const LiteralInfo& record = _instance.info(l);
            if (!record.active() || (existentialOnly && record._quantor == Universal)) continue;
            for (std::uint32_t i = 0; i < record._nImplications; ++i) {
                const int j = record._implications[i];
                if (existentialOnly && _instance.info(j)._quantor == Universal) continue;
                solver.addClause(translate(negate(l)), translate(j));
            }
        }
    }

    // Every active variable with a SAT variable, the pending units, every
    // binary and every n-ary clause in full.
    void addWholeMatrix()
    {
        // Universal variables get SAT variables here too, so the problem is the matrix with every
        // variable treated as free. The variables must be mapped before addUnits, because
        // translate asserts a mapping.
        for (int v = 0; v < _instance._variables; ++v)
            if (_instance.info(lit(v)).active()) varmap[v] = solver.newVar();
        addUnits();
        addBinaries(false);
        std::vector<satcore::Lit> clause;
        for (const Clause* c = _instance._firstClause; c != nullptr; c = c->_next) {
            clause.clear();
            for (std::uint64_t i = 0; i < c->_size; ++i) clause.push_back(translate(c->_lits[i]));
            solver.addClause(clause);
        }
    }

    // Public so that Instance methods can map just the variables they choose, as trivialChecks
    // does.
    satcore::IncrementalSolver solver;
    std::vector<int> varmap;

private:
    const Instance& _instance;
};

bool hasUniversalLiteral(const Instance& instance, const Clause* clause)
{
    for (std::uint64_t i = 0; i < clause->_size; ++i)
        if (instance.info(clause->_lits[i])._quantor == Universal) return true;
    return false;
}

// A variable occurs if either polarity has a binary implication or an n-ary clause.
bool hasOccurrences(const LiteralInfo& litpos, const LiteralInfo& litneg)
{
    return litpos._nImplications != 0 || litpos._nNaryClauses != 0 || litneg._nImplications != 0 ||
           litneg._nNaryClauses != 0;
}

} // namespace

// First the clauses without universal literals are solved. Then, in the same incremental solver,
// the universal literals are deleted from the remaining clauses and it is solved again. Either
// result ends the call with an exception, except an unsatisfiable second stage, after which the
// method returns normally.
void Instance::trivialChecks()
{
    ExistentialProblem problem(*this);
    bool universalOccurs = false;
    std::vector<int> mapped;
    for (int v = 0; v < _variables; ++v) {
        const LiteralInfo& litpos = info(lit(v));
        const LiteralInfo& litneg = info(negate(lit(v)));
        // Both polarities of an inactive variable are inactive, and it must be in no clause.
        if (!litpos.active() && !litneg.active()) {
            assert(litpos._nImplications == 0 && litpos._nNaryClauses == 0 && litneg._nImplications == 0 &&
                   litneg._nNaryClauses == 0);
            continue;
        }
        // Only existential variables are mapped. A universal matters only if it still occurs in
        // some clause.
        if (litpos._quantor == Existential) {
            problem.varmap[v] = problem.solver.newVar();
            mapped.push_back(v);
        } else if (hasOccurrences(litpos, litneg)) {
            universalOccurs = true;
        }
    }
    // These clauses must hold whatever the universals are. If they are unsatisfiable, the formula
    // is false.
    problem.addUnits();
    problem.addBinaries(true);
    std::vector<satcore::Lit> clause;
    for (const Clause* c = _firstClause; c != nullptr; c = c->_next) {
        if (hasUniversalLiteral(*this, c)) continue;
        clause.clear();
        for (std::uint64_t i = 0; i < c->_size; ++i) clause.push_back(problem.translate(c->_lits[i]));
        problem.solver.addClause(clause);
    }

    // A model of a problem that ignores the universal variables satisfies
    // the matrix for every universal assignment: its values are constant
    // Skolem functions.
    const auto recordModel = [&]() {
        assert(skolem_data_ptr != nullptr);
        // Variable 0 gets no record. The flag is true when the model value is false, the same
        // convention as the unit's sign bit in unit propagation.
        for (const int v : mapped)
            if (v >= 1)
                skolem_data_ptr->push_back(std::make_unique<SkolemUnitPure>(
                    static_cast<unsigned>(v), problem.solver.modelValue(problem.varmap[v]) != satcore::Value::True));
    };

    // No budget or deadline is set on this solver, so the answer is True or False.
    if (problem.solver.solve() != satcore::Value::True)
        throw UNSATException(elapsed()) << "pure sat instance (trivial falsity) is not satisfiable -> unsatisfiable";
    // With no universal in any clause, the first stage was the whole matrix, so its model decides
    // the formula.
    if (!universalOccurs) {
        recordModel();
        throw SATException(elapsed())
            << "no universal variables and pure sat instance (trivial falsity) is satisfiable -> satisfiable";
    }

    // The existential portion: binary clauses with a universal literal
    // become units of their existential literal, n-ary clauses lose their
    // universal literals.
    for (int l = 0; l < 2 * _variables; ++l) {
        // A binary (x or u) with u universal is stored as -x -> u. Here l = -x, and the added unit
        // is negate(l) = x. One such implication is enough, hence the break.
        const LiteralInfo& record = info(l);
        if (!record.active() || record._quantor == Universal) continue;
        for (std::uint32_t i = 0; i < record._nImplications; ++i)
            if (info(record._implications[i])._quantor == Universal) {
                problem.solver.addClause(problem.translate(negate(l)));
                break;
            }
    }
    for (const Clause* c = _firstClause; c != nullptr; c = c->_next) {
        // A clause made only of universal literals becomes empty. satcore treats an empty clause
        // as inconsistent, so the second solve fails, as it should.
        if (c->_size == 0 || !hasUniversalLiteral(*this, c)) continue;
        clause.clear();
        for (std::uint64_t i = 0; i < c->_size; ++i)
            if (info(c->_lits[i])._quantor == Existential) clause.push_back(problem.translate(c->_lits[i]));
        problem.solver.addClause(clause);
    }
    // The second stage keeps the clauses of the first and adds shortened ones, so its model
    // satisfies the whole matrix for every universal assignment.
    if (problem.solver.solve() == satcore::Value::True) {
        recordModel();
        throw SATException(elapsed()) << "existential portion (trivial truth) is satisfiable -> satisfiable";
    }
}

// Solves the whole matrix with universals as free variables. No assignment satisfying it means the
// formula is false. Unlike trivialChecks, no Skolem records are made on the satisfiable answer.
void Instance::trivialFalsityCheck()
{
    ExistentialProblem problem(*this);
    bool universalOccurs = false;
    for (int v = 0; v < _variables; ++v) {
        const LiteralInfo& litpos = info(lit(v));
        if (!litpos.active()) continue;
        const LiteralInfo& litneg = info(negate(lit(v)));
        // Both polarities of a variable are active or inactive together.
        assert(litneg.active());
        if (litpos._quantor == Universal && hasOccurrences(litpos, litneg)) {
            universalOccurs = true;
            break;
        }
    }
    problem.addWholeMatrix();
    if (problem.solver.solve() != satcore::Value::True)
        throw UNSATException(elapsed()) << "pure sat instance is not satisfiable -> unsatisfiable";
    if (!universalOccurs)
        throw SATException(elapsed()) << "no universal variables and pure sat instance is satisfiable -> satisfiable";
}

// Orders the active variables by level. Consecutive levels with the same quantor are merged into
// blocks, and a block is stored only when a level of the other quantor follows. So the call
// returns early when all active variables share one quantor.
void Instance::outerUniversalTrivialChecks()
{
    std::map<int, std::vector<int>> levels;
    for (int v = 0; v < _variables; ++v)
        if (info(lit(v)).active()) levels[info(lit(v))._level].push_back(v);
    std::vector<std::pair<Quantor, std::vector<int>>> blocks;
    std::vector<int> building;
    Quantor kind = Existential;
    for (const auto& level : levels) {
        // The quantor of a level is read from its first variable.
        const Quantor quantor = info(lit(level.second.front()))._quantor;
        if (building.empty()) {
            kind = quantor;
        } else if (quantor != kind) {
            blocks.emplace_back(kind, building);
            building.clear();
            kind = quantor;
        }
        building.insert(building.end(), level.second.begin(), level.second.end());
    }
    if (blocks.empty()) return;
    if (blocks.front().first == Existential) {
        std::cout << "c outer level is existential" << std::endl;
        return;
    }
    std::cout << "c outer level is universal" << std::endl
              << "c #variables " << blocks.front().second.size() << std::endl;
    ExistentialProblem problem(*this);
    problem.addWholeMatrix();
    std::cout << "check # " << 0 << std::endl;
    std::vector<satcore::Lit> assumptions;
    // Every outer universal is assumed false. The inner universals stay free, so an unsatisfiable
    // answer means no choice of any other variable satisfies the matrix for that assignment, and
    // the formula is false.
    for (const int v : blocks.front().second) assumptions.push_back(problem.translate(negate(lit(v))));
    if (problem.solver.solve(assumptions) != satcore::Value::True)
        throw UNSATException(elapsed()) << "CNF instance is not satisfiable for an assignment to the outer universal variables";
}

// Writes the clause set of trivialChecks' first stage as DIMACS. Active existential variables are
// numbered 1..n in variable order; for example, existentials 0 and 3 become 1 and 2.
void Instance::dumpTrivialFalsityCheck(std::ostream& out) const
{
    std::vector<int> number(static_cast<std::size_t>(_variables), 0);
    int numbered = 0;
    for (int v = 0; v < _variables; ++v)
        if (info(lit(v)).active() && info(lit(v))._quantor == Existential) number[v] = ++numbered;
    const auto dimacsOf = [&](int l) { return (l & 1) != 0 ? -number[var(l)] : number[var(l)]; };
    std::vector<std::vector<int>> clauses;
    for (const int u : _unit) clauses.push_back({dimacsOf(u)});
    for (int l = 0; l < 2 * _variables; ++l) {
        const LiteralInfo& record = info(l);
        if (!record.active() || record._quantor == Universal) continue;
        for (std::uint32_t i = 0; i < record._nImplications; ++i) {
            const int j = record._implications[i];
            if (info(j)._quantor != Universal) clauses.push_back({dimacsOf(negate(l)), dimacsOf(j)});
        }
    }
    for (const Clause* c = _firstClause; c != nullptr; c = c->_next) {
        if (hasUniversalLiteral(*this, c)) continue;
        std::vector<int> literals;
        for (std::uint64_t i = 0; i < c->_size; ++i) literals.push_back(dimacsOf(c->_lits[i]));
        clauses.push_back(std::move(literals));
    }
    out << "p cnf " << numbered << ' ' << clauses.size() << "\n";
    for (const auto& clause : clauses) {
        for (const int l : clause) out << l << ' ';
        out << "0\n";
    }
}

} // namespace qbf
