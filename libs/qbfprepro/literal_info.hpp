// Per-literal record of the clause-level preprocessor: the literal's state
// and its occurrences. A binary clause (a | b) is kept only as implications,
// b in the record of -a and a in the record of -b; clauses of three or more
// literals are kept as pointers to the instance's Clause objects. Both arrays
// start with room for 2 entries and grow fourfold; removal moves the last
// entry into the gap, so their order means nothing.
#pragma once

#include "lbool.hpp"
#include "quantor.hpp"

#include <cstdint>

namespace qbf {

class Clause;

class LiteralInfo {
public:
    LiteralInfo() = default;
    LiteralInfo(const LiteralInfo&) = delete;
    LiteralInfo& operator=(const LiteralInfo&) = delete;
    ~LiteralInfo();

    // Still in the formula, not fixed and not replaced.
    bool active() const { return _used && _value == LUnknown && _equivalent == nullptr; }

    bool hasImplication(int l) const;
    // With unique set, an l already present is not added again (false).
    bool addImplication(int l, bool unique);
    void removeImplication(int l);
    void addNaryClause(Clause* clause);
    void removeNaryClause(Clause* clause);
    void removeFlaggedClauses();
    void removeDeadClauses();
    void clearImplications();
    void clearNaryClauses(bool release);

    // Not used by the solver.
    bool hasNaryClause(const Clause* clause) const;

    int _index = -1;
    bool _used = true;
    LBool _value = LUnknown;
    LiteralInfo* _equivalent = nullptr;
    bool _gate = false;
    bool _quantified = false;
    int _level = -1;
    Quantor _quantor = Existential;
    std::uint32_t _nNaryClauses = 0;
    std::uint32_t _maxNaryClauses = 0;
    Clause** _naryClauses = nullptr;
    std::uint32_t _nImplications = 0;
    std::uint32_t _maxImplications = 0;
    int* _implications = nullptr;
};

} // namespace qbf
