// Quantification orders: which universal variables are expanded, and in what
// order; the cycle removers' elimination sets against brute force.
#include "core/var_select.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// A prefix built by hand: universal and deleted bits and symmetric sets.
struct Prefix {
    std::vector<bool> deleted;
    std::vector<bool> universal;
    DependencySets deps;

    explicit Prefix(unsigned n) : deleted(n + 1, false), universal(n + 1, false), deps(n + 1) { deleted[0] = true; }
    void universals(std::initializer_list<unsigned> vars)
    {
        for (const unsigned u : vars) universal[u] = true;
    }
    void depends(unsigned e, std::initializer_list<unsigned> vars)
    {
        for (const unsigned u : vars) {
            deps[e].insert(u);
            deps[u].insert(e);
        }
    }
};

std::vector<unsigned> drain(NextVariableSelection& order, std::vector<bool>& deleted)
{
    std::vector<unsigned> result;
    while (order.moreVariablesToQuantify()) {
        const unsigned v = order.getNextVariableToQuantify();
        result.push_back(v);
        deleted[v] = true;  // as the expansion does
    }
    return result;
}

TEST(Orders, NaiveRandomAndDependencySizeExpandEveryUniversal)
{
    Prefix p(6);
    p.universals({1, 2, 4, 6});
    p.depends(3, {1, 2, 4});
    p.depends(5, {2, 6});
    p.deleted[6] = true;  // an erased universal keeps its bit but is not a candidate
    p.universal[6] = true;
    p.deps[6].clear();
    p.deps[5].erase(6);

    NaiveVariableSelection naive(p.deleted, p.universal);
    EXPECT_EQ(naive.getName(), "NaiveVariableSelection");
    std::vector<bool> deleted = p.deleted;
    EXPECT_EQ(drain(naive, p.deleted), (std::vector<unsigned>{4, 2, 1}));
    p.deleted = deleted;

    // Fewest dependent existentials first; ties go to the lower number.
    DependencySizeVariableSelection size(p.deleted, p.universal, p.deps);
    EXPECT_EQ(drain(size, p.deleted), (std::vector<unsigned>{1, 4, 2}));
    p.deleted = deleted;

    // The random order is a permutation and the same in every run.
    RandomVariableSelection random1(p.deleted, p.universal, 0);
    std::vector<unsigned> first = drain(random1, p.deleted);
    p.deleted = deleted;
    RandomVariableSelection random2(p.deleted, p.universal, 0);
    EXPECT_EQ(drain(random2, p.deleted), first);
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<unsigned>{1, 2, 4}));
}

TEST(Orders, VariablesRemovedElsewhereAreSkipped)
{
    Prefix p(3);
    p.universals({1, 2, 3});
    NaiveVariableSelection naive(p.deleted, p.universal);
    p.deleted[3] = true;  // removed as pure by another step
    EXPECT_TRUE(naive.moreVariablesToQuantify());
    EXPECT_EQ(naive.getNextVariableToQuantify(), 2u);
}

std::unique_ptr<CycleRemoverQBFVariableSelection> cycleRemover(const Prefix& p, bool exact)
{
    auto inner = std::make_unique<DependencySizeVariableSelection>(p.deleted, p.universal, p.deps);
    if (exact)
        return std::make_unique<CycleRemoverQBFVariableSelectionExact>(p.deleted, p.universal, p.deps,
                                                                       std::move(inner));
    return std::make_unique<CycleRemoverQBFVariableSelection>(p.deleted, p.universal, p.deps, std::move(inner));
}

TEST(CycleRemoval, EliminationSetsOfTheWorkedExamples)
{
    // D(x) = {u1}, D(y) = {u2}: one cycle.
    {
        Prefix p(4);
        p.universals({1, 2});
        p.depends(3, {1});
        p.depends(4, {2});
        const auto greedy = cycleRemover(p, false);
        greedy->setVerbose(false);
        EXPECT_EQ(greedy->getVariableList(), (std::vector<unsigned>{1}));  // a tie takes the first side
        const auto exact = cycleRemover(p, true);
        exact->setVerbose(false);
        EXPECT_EQ(exact->getVariableList().size(), 1u);
    }
    // x < y < z with D(x) = {u1}, D(y) = {u2}, D(z) = {u1, u3}.
    {
        Prefix p(6);
        p.universals({1, 2, 3});
        p.depends(4, {1});
        p.depends(5, {2});
        p.depends(6, {1, 3});
        const auto greedy = cycleRemover(p, false);
        greedy->setVerbose(false);
        EXPECT_EQ(greedy->getVariableList(), (std::vector<unsigned>{1, 2}));
        const auto exact = cycleRemover(p, true);
        exact->setVerbose(false);
        EXPECT_EQ(exact->getVariableList(), (std::vector<unsigned>{2}));
        EXPECT_EQ(exact->getName(), "CycleRemoverQBFVariableSelectionExact");
    }
    // Nested sets: nothing to expand.
    {
        Prefix p(5);
        p.universals({1, 2});
        p.depends(3, {1});
        p.depends(4, {1, 2});
        p.depends(5, {});
        const auto exact = cycleRemover(p, true);
        exact->setVerbose(false);
        EXPECT_FALSE(exact->moreVariablesToQuantify());
    }
}

// Whether eliminating the set leaves the existential dependency sets nested.
bool leavesChain(const Prefix& p, const std::vector<unsigned>& set)
{
    std::vector<std::set<unsigned>> sets;
    for (unsigned v = 1; v < p.deps.size(); ++v) {
        if (p.universal[v] || p.deleted[v]) continue;
        std::set<unsigned> s;
        for (const unsigned u : p.deps[v])
            if (std::find(set.begin(), set.end(), u) == set.end()) s.insert(u);
        sets.push_back(s);
    }
    for (const auto& a : sets)
        for (const auto& b : sets)
            if (!std::includes(a.begin(), a.end(), b.begin(), b.end()) &&
                !std::includes(b.begin(), b.end(), a.begin(), a.end()))
                return false;
    return true;
}

TEST(CycleRemoval, ExactSetIsASmallestSetOfLiveUniversalsThatLeavesAChain)
{
    std::mt19937 rng(5);
    for (int round = 0; round < 60; ++round) {
        // Universals and existentials interleaved, a few universals already
        // deleted: the MaxSAT model is free on every number that is not a
        // live universal, and none of those may reach the elimination set.
        const unsigned n = 4 + rng() % 9;
        Prefix p(n);
        std::vector<unsigned> universals;
        for (unsigned v = 1; v <= n; ++v)
            if (rng() % 2 == 0) {
                p.universal[v] = true;
                if (rng() % 5 == 0)
                    p.deleted[v] = true;
                else
                    universals.push_back(v);
            }
        for (unsigned v = 1; v <= n; ++v) {
            if (p.universal[v]) continue;
            for (const unsigned u : universals)
                if (rng() % 2 == 0) {
                    p.deps[v].insert(u);
                    p.deps[u].insert(v);
                }
        }
        const auto exact = cycleRemover(p, true);
        exact->setVerbose(false);
        const std::vector<unsigned> chosen = exact->getVariableList();
        for (const unsigned v : chosen) EXPECT_TRUE(p.universal[v] && !p.deleted[v]) << v;
        EXPECT_TRUE(leavesChain(p, chosen));
        EXPECT_TRUE(std::is_sorted(chosen.begin(), chosen.end()));

        // Brute force over all subsets of the live universals.
        std::size_t best = universals.size();
        for (unsigned mask = 0; mask < (1u << universals.size()); ++mask) {
            std::vector<unsigned> set;
            for (std::size_t i = 0; i < universals.size(); ++i)
                if (mask & (1u << i)) set.push_back(universals[i]);
            if (set.size() < best && leavesChain(p, set)) best = set.size();
        }
        EXPECT_EQ(chosen.size(), best) << "round " << round;

        const auto greedy = cycleRemover(p, false);
        greedy->setVerbose(false);
        EXPECT_TRUE(leavesChain(p, greedy->getVariableList()));
    }
}

}  // namespace
