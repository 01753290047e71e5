// Small formulas for the preprocessor's tests, written with DIMACS literals
// and loaded the way the solver's bridge loads them: one universal block,
// one existential block led by the placeholder 0, then the dependencies.
#pragma once

#include "instance.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qbftest {

inline int L(int dimacs) { return dimacs > 0 ? 2 * dimacs : 2 * -dimacs + 1; }

inline std::vector<int> literals(const std::vector<int>& dimacs)
{
    std::vector<int> result;
    for (const int d : dimacs) result.push_back(L(d));
    return result;
}

struct Existential {
    int var;
    std::vector<int> deps;
};

struct Formula {
    std::vector<int> universals;
    std::vector<Existential> existentials;
    std::vector<std::vector<int>> clauses;  // DIMACS literals
};

// Owns the Skolem trail the instance appends to, and resets the
// process-wide records of the SAT-based techniques.
class PreproTest : public ::testing::Test {
protected:
    void SetUp() override { qbf::satConstantRecord() = qbf::SatConstantRecord(); }

    std::unique_ptr<qbf::Instance> make(const Formula& f)
    {
        auto instance = std::make_unique<qbf::Instance>();
        instance->skolem_data_ptr = &trail;
        qbf::Prefix prefix{{qbf::Universal, f.universals}, {qbf::Existential, {0}}};
        for (const Existential& e : f.existentials) prefix[1].second.push_back(e.var);
        std::vector<std::vector<int>> matrix;
        for (const auto& clause : f.clauses) matrix.push_back(literals(clause));
        instance->load(prefix, matrix);
        instance->_depend.resize(static_cast<std::size_t>(instance->_variables));
        for (const Existential& e : f.existentials)
            for (const int u : e.deps) instance->addDependency(static_cast<unsigned>(e.var), static_cast<unsigned>(u));
        return instance;
    }

    SkolemTrail trail;
};

// Every clause of the instance as a sorted set of DIMACS literals.
inline std::set<std::vector<int>> clauses(const qbf::Instance& instance)
{
    std::set<std::vector<int>> result;
    for (const auto& clause : instance.getClauses()) {
        std::vector<int> d;
        for (const int l : clause) d.push_back(qbf::dimacs(l));
        std::sort(d.begin(), d.end());
        result.insert(d);
    }
    return result;
}

inline std::set<std::vector<int>> dimacsSet(std::vector<std::vector<int>> list)
{
    for (auto& clause : list) std::sort(clause.begin(), clause.end());
    return std::set<std::vector<int>>(list.begin(), list.end());
}

inline std::set<int> pendingUnits(const qbf::Instance& instance)
{
    std::set<int> result;
    for (const int l : instance._unit) result.insert(qbf::dimacs(l));
    return result;
}

inline std::set<unsigned> deps(const qbf::Instance& instance, int var)
{
    return instance._depend[static_cast<std::size_t>(var)];
}

// The message of the verdict of type Verdict an action throws; empty when none.
template <typename Verdict, typename Action>
std::string verdictMessage(Action action)
{
    try {
        action();
    } catch (const Verdict& e) {
        return e.what();
    }
    return "";
}

template <typename Action>
std::string unsatMessage(Action action)
{
    return verdictMessage<qbf::UNSATException>(action);
}

template <typename Action>
std::string satMessage(Action action)
{
    return verdictMessage<qbf::SATException>(action);
}

} // namespace qbftest
