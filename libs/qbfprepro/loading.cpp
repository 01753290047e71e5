// Loading a formula into the instance, reading the simplified formula back,
// and the instance's own DQDIMACS writer, QDIMACS reader and graph dump.
#include "instance.hpp"

#include <algorithm>
#include <cassert>
#include <iostream>
#include <limits>
#include <string>

namespace qbf {

namespace {

// Sets kind, level and the quantified mark of a variable's two records.
void quantify(Instance& instance, int v, Quantor kind, int level)
{
    // Both polarity records get the same kind and level, so a lookup through either literal of the
    // variable sees one quantifier.
    for (const int l : {lit(v), negate(lit(v))}) {
        LiteralInfo& record = instance.info(l);
        record._quantified = true;
        record._level = level;
        record._quantor = kind;
    }
}

// Slot l of the table holds the record of literal l, and the record keeps l in _index, so a record
// reached by pointer can name its literal again; n variables give 2n slots.
void createRecords(Instance& instance, int variables)
{
    instance._variables = variables;
    // The size_t cast makes the doubling happen in size_t, not in int.
    instance._literals = new LiteralInfo*[2 * static_cast<std::size_t>(variables)];
    for (int l = 0; l < 2 * variables; ++l) {
        instance._literals[l] = new LiteralInfo();
        instance._literals[l]->_index = l;
    }
}

// Adds one clause of the input, given as its literal vector: a tautology is
// dropped, everything else goes through the normal adding path.
void addInputClause(Instance& instance, const std::vector<int>& literals, const char* emptyMessage)
{
    // An empty literal vector is an empty clause, which no assignment satisfies, so loading stops
    // with the caller's message and the elapsed time.
    if (literals.empty()) throw UNSATException(instance.elapsed()) << emptyMessage;
    Clause* clause = new Clause(literals);
    // Size 0 after construction marks the tautology case; such a clause never reaches addClause
    // and is freed here.
    if (clause->size() == 0) {
        delete clause;
        return;
    }
    instance.addClause(clause, false);
}

} // namespace

void Instance::load(const Prefix& prefix, const std::vector<std::vector<int>>& matrix)
{
    // Precondition: the instance has no literal table yet, so load runs once and never after read.
    assert(_literals == 0);
    // The slots cover the clauses' variables as well, so that a variable
    // that no block declares (or one above every declared one) never
    // addresses past the tables; such a variable is an outermost existential.
    int largest = -1;
    for (const auto& block : prefix)
        for (const int v : block.second) largest = std::max(largest, v);
    for (const auto& clause : matrix)
        for (const int l : clause) {
            // Clauses arrive as internal literal codes, not signed DIMACS numbers, so no code is
            // negative.
            assert(l >= 0);
            largest = std::max(largest, var(l));
        }
    // Example: blocks declaring variables 1 to 3 and a clause on variable 5 give largest 5 and six
    // slots; an empty prefix and matrix give zero slots.
    createRecords(*this, largest + 1);

    Quantor previous = Existential;
    int level = -1;
    for (const auto& block : prefix) {
        // A new level starts only where the kind changes, counting from -1 with Existential:
        // blocks e, a, e get levels -1, 0, 1, and blocks a, e get 0, 1. A leading existential
        // block thus shares level -1 with undeclared variables, which keep the record defaults.
        if (block.first != previous) ++level;
        for (const int v : block.second) quantify(*this, v, block.first, level);
        previous = block.first;
    }
    for (const auto& clause : matrix) addInputClause(*this, clause, "empty clause in matrix -> unsatisfiable");
    // Counts are brought up to date once, after every clause is in.
    recountVariables();
}

std::vector<std::vector<int>> Instance::getClauses() const
{
    std::vector<std::vector<int>> clauses;
    // The clause (-k | l) is stored at k and at -l; it is emitted at the
    // smaller of the two, with the literal of the smaller variable first.
    for (int k = 0; k < 2 * _variables; ++k) {
        const LiteralInfo& record = info(k);
        // Inactive records are skipped, so implications held by fixed, replaced or eliminated
        // literals are not reported.
        if (!record.active()) continue;
        for (std::uint32_t i = 0; i < record._nImplications; ++i) {
            const int l = record._implications[i];
            if (k < negate(l)) clauses.push_back({negate(k), l});
        }
    }
    // Clauses of three or more literals follow the binaries, in the order of the instance's clause
    // list.
    for (const Clause* c = _firstClause; c != nullptr; c = c->_next)
        clauses.emplace_back(c->_lits, c->_lits + c->_size);
    return clauses;
}

std::pair<std::vector<unsigned>, std::map<unsigned, std::set<unsigned>>> Instance::getDQBFPrefix() const
{
    std::pair<std::vector<unsigned>, std::map<unsigned, std::set<unsigned>>> result;
    for (int v = 0; v < _variables; ++v) {
        const LiteralInfo& record = info(lit(v));
        // Gate variables and inactive ones are left out of the prefix.
        if (!record.active() || record._gate) continue;
        if (record._quantor == Universal) {
            result.first.push_back(static_cast<unsigned>(v));
            continue;
        }
        // operator[] creates the entry, so an existential with no active dependency still appears,
        // with an empty set.
        std::set<unsigned>& deps = result.second[static_cast<unsigned>(v)];
        // Only universals still active are kept; the end hint makes insertion cheap when _depend
        // yields ascending numbers and leaves the result the same otherwise.
        for (const unsigned u : _depend[v])
            if (info(lit(static_cast<int>(u))).active()) deps.insert(deps.end(), u);
    }
    return result;
}

Prefix Instance::getQuantifiers() const
{
    // The std::map orders levels ascending, so level -1 comes first.
    std::map<int, std::vector<int>> levels;
    for (int v = 0; v < _variables; ++v) {
        const LiteralInfo& litinfo = info(lit(v));
        if (!litinfo.active() || litinfo._gate) continue;
        assert(litinfo._level >= -1);
        // Members are recorded as positive literals.
        levels[litinfo._level].push_back(lit(v));
    }
    Prefix result;
    for (auto& d : levels) {
        assert(!(d.second.empty()));
        // A block takes the kind of its first member, which assumes all members of one level share
        // a kind, as load and read assign them.
        result.emplace_back(info(d.second.front())._quantor, std::move(d.second));
    }
    return result;
}

void Instance::write(std::ostream& out) const
{
    // Precondition: pending units have been propagated; units waiting in _unit are not written.
    assert(_unit.empty());
    // Slot 0 holds no variable after read, so the header counts _variables - 1; the clause count
    // is the binaries plus the longer clauses.
    out << "p cnf " << _variables - 1 << ' ' << countBinaryClauses() + _nClauses << std::endl;
    const auto written = [this](int v) { return info(lit(v)).active() && !info(lit(v))._gate; };
    bool anyUniversal = false;
    // The loop stops at the first written universal; the a line is emitted only if one exists.
    for (int v = 1; v < _variables && !anyUniversal; ++v) anyUniversal = written(v) && isUniversal(v);
    if (anyUniversal) {
        out << "a ";
        for (int v = 1; v < _variables; ++v)
            if (written(v) && isUniversal(v)) out << v << ' ';
        out << "0" << std::endl;
    }
    // Each written existential gets a d line listing every entry of its _depend set.
    for (int v = 1; v < _variables; ++v) {
        if (!written(v) || isUniversal(v)) continue;
        out << "d " << v << ' ';
        for (const unsigned u : _depend[v]) out << u << ' ';
        out << "0" << std::endl;
    }
    // getClauses also returns the longer clauses; only its size-2 entries are used here, and the
    // others are printed from the clause list below.
    for (const auto& clause : getClauses()) {
        if (clause.size() != 2) continue;
        out << dimacs(clause[0]) << ' ' << dimacs(clause[1]) << " 0" << std::endl;
    }
    for (const Clause* c = _firstClause; c != nullptr; c = c->_next) out << *c << " 0" << std::endl;
}

namespace {

// Declared noreturn, so exitError must end the program; callers put no code after a failed check.
[[noreturn]] void readError(const std::string& message)
{
    std::cerr << message << std::endl;
    exitError(-1.0);
}

// Discards the rest of the current line, newline included, with no limit on its length.
void skipLine(std::istream& in) { in.ignore(std::numeric_limits<std::streamsize>::max(), '\n'); }

} // namespace

void Instance::read(std::istream& in)
{
    assert(_literals == 0);
    std::string line;
    // Leading lines starting with c are kept whole in _comments.
    while (in.peek() == 'c') {
        std::getline(in, line);
        _comments.push_back(line);
    }
    // The header must be a p, exactly one space and the word cnf.
    if (!in || in.peek() != 'p') readError("c problem line expected");
    in.get();
    if (in.peek() != ' ') readError("c space expected");
    in.get();
    std::string word;
    in >> word;
    if (word != "cnf") readError("c \"cnf\" expected");
    long variables = 0;
    long clauses = 0;
    in >> variables >> clauses;
    skipLine(in);
    // Both counts must be positive, so a file with zero clauses is refused.
    if (variables <= 0 || clauses <= 0) readError("c VARIABLES<=0 || CLAUSES<=0");

    // File variable v lives in slot v, as after load, so that write gives
    // the formula back under its own numbers; slot 0 holds no variable.
    createRecords(*this, static_cast<int>(variables) + 1);
    // One initially empty dependency list per slot.
    _depend.resize(static_cast<std::size_t>(_variables));

    Quantor previous = Existential;
    int level = -1;
    // Quantifier lines begin with a or e; r lines are refused; any other first character ends the
    // prefix.
    for (int c = in.peek(); in && (c == 'a' || c == 'e' || c == 'r'); c = in.peek()) {
        if (c == 'r') readError("c unknown/unsupported quantor found: " + std::to_string(c));
        in.get();
        const Quantor kind = c == 'a' ? Universal : Existential;
        // Levels are counted as in load, from -1, so both readers place a prefix on the same
        // levels.
        if (kind != previous) ++level;
        previous = kind;
        long v = 0;
        // Reads variables up to the terminating 0; a variable outside 1..variables, or one already
        // marked quantified, ends the program.
        while (in >> v && v != 0) {
            if (v < 1 || v > variables) readError("c invalid variable in quantification block: " + std::to_string(v));
            if (info(lit(static_cast<int>(v)))._quantified)
                readError("c variable " + std::to_string(v) + " is quantified in more than one block");
            quantify(*this, static_cast<int>(v), kind, level);
        }
        // A failed read means the prefix ran to the end of input, and the block loop stops.
        if (!in) break;
        skipLine(in);
    }

    std::vector<int> literals;
    // Exactly the announced number of clauses is read, each ending at 0.
    for (long c = 0; c < clauses; ++c) {
        if (!in) readError("c error reading clauses");
        literals.clear();
        long l = 0;
        while (in >> l && l != 0) {
            if (l < -variables || l > variables || l == 0)
                readError("c invalid literal in clause: " + std::to_string(l));
            // DIMACS -3 becomes negate(lit(3)) and 3 becomes lit(3).
            literals.push_back(l < 0 ? negate(lit(static_cast<int>(-l))) : lit(static_cast<int>(l)));
        }
        // A clause of just 0 gives an empty vector and stops the program as unsatisfiable.
        addInputClause(*this, literals, "empty clause in input file -> unsatisfiable");
    }
    recountVariables();
}

void Instance::writeBinaryClauseGraph(std::ostream& out) const
{
    // The output is a Graphviz digraph with one node per literal code, labelled by its DIMACS
    // number.
    out << "digraph binary_clauses {\n";
    for (int l = 0; l < 2 * _variables; ++l) {
        const LiteralInfo& record = info(l);
        // A node is declared only when it or its complement holds implications, so literals
        // without binary clauses stay out.
        if (record.active() && (record._nImplications > 0 || info(negate(l))._nImplications > 0))
            out << l << "[label=\"" << dimacs(l) << "\"];\n";
    }
    for (int l = 0; l < 2 * _variables; ++l) {
        const LiteralInfo& record = info(l);
        if (!record.active()) continue;
        // Edge l -> x stands for the binary clause (-l | x); each binary clause shows up as two
        // edges, one from each of its records.
        for (std::uint32_t i = 0; i < record._nImplications; ++i)
            out << l << " -> " << record._implications[i] << ";\n";
    }
    out << "}\n";
}

} // namespace qbf
