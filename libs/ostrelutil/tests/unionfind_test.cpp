#include "unionfind.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

using ostrel::UnionFind;

TEST(UnionFind, CapacityStartsAt1024AndDoublesPastTheIdentifier)
{
    UnionFind uf(10);
    EXPECT_EQ(uf.capacity(), 1024u);
    uf.makeSet(1023);
    EXPECT_EQ(uf.capacity(), 1024u);
    uf.makeSet(1024);
    EXPECT_EQ(uf.capacity(), 2048u);
    uf.makeSet(5000);
    EXPECT_EQ(uf.capacity(), 8192u);
    EXPECT_EQ(UnionFind(3000).capacity(), 3000u);
    // Sets made before growth survive the reallocation.
    EXPECT_TRUE(uf.isValid(1023));
    EXPECT_TRUE(uf.isValid(1024));
    EXPECT_EQ(uf.find(1023), 1023u);
}

TEST(UnionFind, SkippedIdentifiersStayInvalid)
{
    UnionFind uf(0);
    uf.makeSet(5);
    EXPECT_TRUE(uf.isValid(5));
    for (std::size_t t = 0; t < 5; ++t)
        EXPECT_FALSE(uf.isValid(t)) << t;
    EXPECT_FALSE(uf.isValid(6));
    EXPECT_FALSE(uf.isValid(7));
    uf.makeSet(2);
    EXPECT_TRUE(uf.isValid(2));
    EXPECT_FALSE(uf.isValid(3));
}

TEST(UnionFind, UniteByRankKeepsTheFirstRootOnTies)
{
    UnionFind uf(0);
    for (std::size_t t = 0; t < 8; ++t)
        uf.makeSet(t);
    EXPECT_EQ(uf.unite(3, 4), 3u); // rank of 3 becomes 1
    EXPECT_EQ(uf.unite(4, 3), 3u); // same set: nothing changes
    EXPECT_EQ(uf.unite(5, 3), 3u); // lower rank hangs below the higher
    EXPECT_EQ(uf.unite(6, 7), 6u);
    EXPECT_EQ(uf.unite(7, 4), 6u); // equal ranks 1: first argument's root wins
    for (std::size_t t : {3, 4, 5, 6, 7})
        EXPECT_EQ(uf.find(t), 6u);
    EXPECT_EQ(uf.find(0), 0u);
}

TEST(UnionFind, AgreesWithNaiveLabelsOnRandomUnions)
{
    std::mt19937 rng(11);
    const std::size_t n = 3000;
    UnionFind uf(0);
    std::vector<std::size_t> label(n);
    std::iota(label.begin(), label.end(), 0);
    for (std::size_t t = 0; t < n; ++t)
        uf.makeSet(t);
    for (int step = 0; step < 2500; ++step) {
        const std::size_t a = rng() % n, b = rng() % n;
        const std::size_t root = uf.unite(a, b);
        EXPECT_EQ(uf.find(a), root);
        const std::size_t from = label[b], to = label[a];
        if (from != to)
            for (auto& l : label)
                if (l == from)
                    l = to;
    }
    for (int probe = 0; probe < 5000; ++probe) {
        const std::size_t a = rng() % n, b = rng() % n;
        EXPECT_EQ(uf.find(a) == uf.find(b), label[a] == label[b]);
    }
}

TEST(UnionFind, BinomialMergingKeepsTheFirstRootAtEveryLevel)
{
    // Merging equal-rank trees pairwise builds the deepest trees union by
    // rank allows (depth log n); on every tie the left tree's root stays.
    const std::size_t n = std::size_t(1) << 16;
    UnionFind uf(n);
    for (std::size_t t = 0; t < n; ++t)
        uf.makeSet(t);
    for (std::size_t width = 1; width < n; width *= 2)
        for (std::size_t left = 0; left < n; left += 2 * width)
            EXPECT_EQ(uf.unite(left + width, left), left + 2 * width - 1);
    // Each block's root is the root of its right half, recursively its last element.
    const std::size_t root = n - 1;
    for (std::size_t t = 0; t < n; ++t)
        ASSERT_EQ(uf.find(t), root) << t;
}

TEST(UnionFind, CopiesAreIndependent)
{
    UnionFind uf(0);
    for (std::size_t t = 0; t < 4; ++t)
        uf.makeSet(t);
    uf.unite(0, 1);
    UnionFind copy(uf);
    copy.unite(2, 3);
    EXPECT_NE(uf.find(2), uf.find(3));
    EXPECT_EQ(copy.find(3), copy.find(2));
    EXPECT_EQ(copy.find(1), 0u);

    UnionFind big(0);
    big.makeSet(4000);
    uf = big; // grows to the source's capacity
    EXPECT_EQ(uf.capacity(), 4096u);
    EXPECT_TRUE(uf.isValid(4000));
    EXPECT_FALSE(uf.isValid(0));
    UnionFind& self = uf;
    uf = self;
    EXPECT_TRUE(uf.isValid(4000));
}

TEST(UnionFindDeath, MakingASetTwiceAborts)
{
    EXPECT_DEATH({ UnionFind uf(0); uf.makeSet(3); uf.makeSet(3); }, "!isValid\\( t \\)");
}
