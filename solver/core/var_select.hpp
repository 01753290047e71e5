// Quantification orders: which universal variable the elimination loop
// expands next, and when it stops expanding.
//
// The naive, random and dependency-size orders expand every universal
// variable. The cycle removers first choose a set of universal variables whose
// elimination leaves nested dependency sets (a QBF), greedily or as a minimum
// by MaxSAT, and expand only that set, fewest dependent existentials first.
//
// Every order reads the solver's deleted and universal bits live, so variables
// that other steps remove are skipped; the dependency-size order and the cycle
// removers work on the dependency sets as they were when the order was built.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

class NextVariableSelection {
public:
    virtual ~NextVariableSelection() = default;
    // The next universal variable to expand, 0 when none is left.
    virtual unsigned getNextVariableToQuantify() = 0;
    virtual bool moreVariablesToQuantify() = 0;
    virtual void setVariableList(const std::vector<unsigned>& list) = 0;
    virtual std::vector<unsigned> getVariableList() = 0;
    virtual std::string getName() const { return "NextVariableSelection"; }

    void setVerbose(bool value) { verbose = value; }
    bool getVerbose() const { return verbose; }

protected:
    bool verbose = true;
};

using DependencySets = std::vector<std::set<unsigned>>;

// Live universal variables 1..last index, ascending.
std::vector<unsigned> liveUniversals(const std::vector<bool>& is_deleted, const std::vector<bool>& is_universal);

// The candidate list as a stack: drops deleted entries from the back and
// answers whether one is left.
bool dropDeletedFromBack(std::vector<unsigned>& list, const std::vector<bool>& is_deleted);
// Removes and returns the back entry, 0 when none is left.
unsigned popLiveFromBack(std::vector<unsigned>& list, const std::vector<bool>& is_deleted,
                         const std::vector<bool>& is_universal);

// Highest live universal variable first.
class NaiveVariableSelection : public NextVariableSelection {
public:
    NaiveVariableSelection(const std::vector<bool>& is_deleted, const std::vector<bool>& is_universal);
    unsigned getNextVariableToQuantify() override;
    bool moreVariablesToQuantify() override;
    void setVariableList(const std::vector<unsigned>& list) override { variable_list = list; }
    std::vector<unsigned> getVariableList() override { return variable_list; }
    std::string getName() const override { return "NaiveVariableSelection"; }

protected:
    const std::vector<bool>& is_deleted;
    const std::vector<bool>& is_universal;
    std::vector<unsigned> variable_list;
};

// The naive list shuffled by the platform's rand() from a fixed seed, so the
// order is the same in every run.
class RandomVariableSelection : public NaiveVariableSelection {
public:
    RandomVariableSelection(const std::vector<bool>& is_deleted, const std::vector<bool>& is_universal,
                            unsigned seed);
    void setVariableList(const std::vector<unsigned>& list) override;
    std::string getName() const override { return "RandomVariableSelection"; }

private:
    void shuffle();
    unsigned seed;
};

// The universal variable with the fewest dependent existentials first.
class DependencySizeVariableSelection : public NextVariableSelection {
public:
    DependencySizeVariableSelection(const std::vector<bool>& is_deleted, const std::vector<bool>& is_universal,
                                    const DependencySets& dependencies);
    unsigned getNextVariableToQuantify() override;
    bool moreVariablesToQuantify() override;
    void setVariableList(const std::vector<unsigned>& list) override;
    std::vector<unsigned> getVariableList() override { return variable_list; }
    std::string getName() const override { return "DependencySizeVariableSelection"; }
    bool checkConsistency() const;

private:
    const std::vector<bool>& is_deleted;
    const std::vector<bool>& is_universal;
    DependencySets dependencies;
    std::vector<unsigned> variable_list;
};

// One incomparable pair of existential variables: first < second, and the
// universals only in the first's set (only_first) and only in the second's.
struct DependencyCycle {
    unsigned first;
    unsigned second;
    std::set<unsigned> only_first;
    std::set<unsigned> only_second;
};

// Expands a set of universal variables whose elimination makes the dependency
// sets nested; the set is chosen greedily, pair by pair.
class CycleRemoverQBFVariableSelection : public NextVariableSelection {
public:
    CycleRemoverQBFVariableSelection(const std::vector<bool>& is_deleted, const std::vector<bool>& is_universal,
                                     const DependencySets& dependencies,
                                     std::unique_ptr<DependencySizeVariableSelection> inner);
    unsigned getNextVariableToQuantify() override;
    bool moreVariablesToQuantify() override;
    void setVariableList(const std::vector<unsigned>& list) override;
    std::vector<unsigned> getVariableList() override;
    std::string getName() const override { return "CycleRemoverQBFVariableSelection"; }
    virtual void computeCycles();

protected:
    virtual void computeEliminationSet(const std::vector<DependencyCycle>& cycles);
    void computeCyclesOnce()
    {
        if (!cycles_computed) computeCycles();
    }

    const std::vector<bool>& is_deleted;
    const std::vector<bool>& is_universal;
    DependencySets dependencies;
    std::vector<unsigned> variable_list;
    std::unique_ptr<DependencySizeVariableSelection> inner;
    bool cycles_computed = false;
};

// The same with a smallest elimination set, found by partial MaxSAT.
class CycleRemoverQBFVariableSelectionExact : public CycleRemoverQBFVariableSelection {
public:
    using CycleRemoverQBFVariableSelection::CycleRemoverQBFVariableSelection;
    std::string getName() const override { return "CycleRemoverQBFVariableSelectionExact"; }

protected:
    void computeEliminationSet(const std::vector<DependencyCycle>& cycles) override;
};
