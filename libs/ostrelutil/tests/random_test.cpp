/*
 * Ties Random to glibc's rand_r: a written-out reference must match rand_r draw for draw, getBool
 * must yield each draw's 31 bits lowest first, and direct draws on _seed must advance the sequence
 * without touching the buffered bits.
 */
#include "random.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace {

// glibc's rand_r, written out: three LCG steps contributing 11, 10 and 10 bits.
int referenceRandR(unsigned int& seed)
{
    unsigned int next = seed;
    next = next * 1103515245u + 12345u;
    int result = static_cast<int>((next / 65536) % 2048);
    next = next * 1103515245u + 12345u;
    result = (result << 10) ^ static_cast<int>((next / 65536) % 1024);
    next = next * 1103515245u + 12345u;
    result = (result << 10) ^ static_cast<int>((next / 65536) % 1024);
    seed = next;
    return result;
}

} // namespace

TEST(Random, RandRIsTheGlibcGenerator)
{
    unsigned int mine = 1, theirs = 1;
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(rand_r(&theirs), referenceRandR(mine));
    EXPECT_EQ(mine, theirs);
}

TEST(Random, GetBoolHandsOutThirtyOneBitsPerDrawLowestFirst)
{
    // Seed 0 is included to show that a zero seed still produces the same sequence as rand_r.
    for (int seed : {1, 42, 0}) {
        ostrel::Random random(seed);
        unsigned int reference = static_cast<unsigned int>(seed);
        for (int draw = 0; draw < 50; ++draw) {
            const auto r = static_cast<std::uint32_t>(referenceRandR(reference));
            for (int bit = 0; bit < 31; ++bit)
                ASSERT_EQ(random.getBool(), ((r >> bit) & 1U) != 0) << seed << " " << draw << " " << bit;
            // After every 31 bits the seed equals the reference, so getBool draws only when its
            // buffer runs dry.
            EXPECT_EQ(random._seed, reference);
        }
    }
}

TEST(Random, DirectDrawsShareTheSequenceButNotTheBufferedBits)
{
    ostrel::Random random(1);
    unsigned int reference = 1;
    const auto first = static_cast<std::uint32_t>(referenceRandR(reference));
    EXPECT_EQ(random.getBool(), (first & 1U) != 0);
    // A direct draw in the middle of a buffer advances the seed only.
    EXPECT_EQ(rand_r(&random._seed), referenceRandR(reference));
    // Bits 1 to 30 still come from the first draw even though the seed has moved on.
    for (int bit = 1; bit < 31; ++bit)
        ASSERT_EQ(random.getBool(), ((first >> bit) & 1U) != 0);
    // The refill takes the third value, since the direct draw consumed the second.
    const auto third = static_cast<std::uint32_t>(referenceRandR(reference));
    EXPECT_EQ(random.getBool(), (third & 1U) != 0);
}
