// A clause of the clause-level preprocessor: three or more literals while it
// belongs to an instance (binary and unit clauses live in the literal
// records). The literal array is allocated once with the initial size and
// never grown; _size may fall below it when literals are removed. While the
// clause belongs to an instance its literals strictly ascend and _signature
// has bit (l & 63) set for every literal l in use.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

namespace qbf {

class Clause {
public:
    // Clause status bits that survive between calls of the techniques.
    static constexpr std::uint32_t NO_SIMILAR_PARTNER = 1;
    static constexpr std::uint32_t SUBSUMPTION_DONE = 4;

    Clause() = default;
    // Normalised: sorted, duplicates merged; a tautology comes back with size
    // 0. An empty vector is an unsatisfiable formula (UNSATException).
    explicit Clause(const std::vector<int>& literals);
    // n uninitialised literal slots.
    explicit Clause(std::uint64_t n);
    Clause(const Clause& other);
    Clause& operator=(const Clause& other);
    ~Clause();

    // vec must be non-empty, ascending and duplicate-free.
    static Clause* createClauseFromNormalizedVector(const std::vector<int>& vec);

    int operator[](std::uint64_t index) const;
    std::uint64_t size() const { return _size; }

    // Every literal of this clause is in d.
    bool subsumes(const Clause& d) const;
    bool operator==(const Clause& other) const;
    // Same size and the same variable at every position.
    bool sameVariables(const Clause& other) const;
    // 1 when l occurs, -1 when its complement does (the first of the two met), else 0.
    int literalSign(int l) const;
    int countPositive() const;
    int countNegative() const;

    // Removes l, which must occur exactly once.
    void removeLit(int l);
    void removeLitAt(std::uint64_t index);
    // Callers recompute the signature.
    void truncateClause(std::uint64_t newSize);
    void computeSignature();

    bool flag() const { return _flag; }
    bool isBlocked() const { return _blocked; }

    // Not used by the solver.
    bool contains(int l) const;
    bool isNormalized() const;

    int* _lits = nullptr;
    std::uint64_t _size = 0;
    std::uint64_t _signature = 0;
    bool _dead = false;
    bool _flag = false;
    bool _blocked = false;
    Clause* _next = nullptr;
    Clause* _prev = nullptr;
    std::uint32_t _status = 0;
};

// Literals in DIMACS form separated by blanks; no "0", no line break.
std::ostream& operator<<(std::ostream& out, const Clause& clause);

} // namespace qbf
