/*
 * Checks BoolVector against plain models: every query and word operation is compared bit by bit
 * with a vector<bool> copy or a counted expectation. Sizes are chosen around multiples of 64, so a
 * partly filled last word is exercised. Further tests cover bits left outside the vector by
 * invert, copies and assignment including self-assignment and elements of a std::vector, the
 * printed form, and the asserts that abort on broken preconditions.
 */
#include "boolvector.hpp"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

using ostrel::BoolVector;

namespace {

// Reference model: the vector's first `size` bits as a plain vector<bool>.
std::vector<bool> bitsOf(const BoolVector& v, std::size_t size)
{
    // Reads only through get, so the model does not depend on how the vector stores its bits.
    std::vector<bool> bits(size);
    for (std::size_t i = 0; i < size; ++i)
        bits[i] = v.get(i);
    return bits;
}

} // namespace

TEST(BoolVector, FillTrueCountsOnlyBitsInsideTheVector)
{
    // 64: one word, mask 0. 65: two words, the second all ones but only one
    // of its bits is inside the vector.
    for (std::size_t size : {1, 63, 64, 65, 127, 128, 129, 200}) {
        BoolVector v(size, true);
        EXPECT_EQ(v.countTrue(), size) << size;
        EXPECT_TRUE(v.allTrue()) << size;
        EXPECT_FALSE(v.allFalse()) << size;
        EXPECT_EQ(v.firstTrue(), 0) << size;
    }
}

TEST(BoolVector, DefaultConstructedIsEmptyAndTrivial)
{
    BoolVector v;
    EXPECT_TRUE(v.uninitialized());
    EXPECT_TRUE(v.allTrue());
    EXPECT_TRUE(v.allFalse());
    EXPECT_EQ(v.firstTrue(), -1);
    EXPECT_EQ(v.countTrue(), 0u);
    // A size of zero gives the same uninitialized state as the default constructor, which reports
    // both allTrue and allFalse.
    BoolVector zero(0, true);
    EXPECT_TRUE(zero.uninitialized());
}

TEST(BoolVector, InvertSetsTheWholeVectorWhateverThePaddingHolds)
{
    // 65 bits span two words, so invert also sets the 63 bits of the last word that lie outside
    // the vector.
    BoolVector v(65, false);
    v.invert();
    EXPECT_TRUE(v.allTrue());
    EXPECT_EQ(v.countTrue(), 65u);
    // Padding bits are now ones; clearing the in-range bits must read as empty.
    for (std::size_t i = 0; i < 65; ++i)
        v.set(i, false);
    EXPECT_TRUE(v.allFalse());
    EXPECT_EQ(v.firstTrue(), -1);
    EXPECT_EQ(v.countTrue(), 0u);
    // Equality with a freshly built vector shows that the ones left outside the vector do not
    // count.
    EXPECT_TRUE(v == BoolVector(65, false));
}

TEST(BoolVector, ComparisonIgnoresPaddingAndSizeMismatch)
{
    BoolVector a(70, false);
    BoolVector b(70, true);
    b.invert(); // same bits as a inside the vector, whatever the padding holds
    EXPECT_TRUE(a == b);
    // Bit 69 lies in the second word, so the difference must be caught past the first 64 bits.
    b.flip(69);
    EXPECT_FALSE(a == b);
    // Both vectors hold only false bits and differ only in size, so == must compare sizes too.
    EXPECT_FALSE(BoolVector(10, false) == BoolVector(11, false));
}

TEST(BoolVector, WordOperationsAgreeWithBitwiseModel)
{
    std::mt19937 rng(7);
    for (std::size_t size : {5, 64, 65, 130, 191}) {
        for (int round = 0; round < 20; ++round) {
            BoolVector x(size, false);
            // y starts all false or all true at random, so flips yield both sparse and dense
            // vectors.
            BoolVector y(size, rng() & 1);
            for (std::size_t i = 0; i < size; ++i) {
                if (rng() % 3 == 0)
                    x.set(i, true);
                if (rng() % 4 == 0)
                    y.flip(i);
            }
            const auto xs = bitsOf(x, size);
            const auto ys = bitsOf(y, size);
            // Each operator works on its own copy, so x keeps its bits for the scalar checks
            // below.
            BoolVector andV(x), orV(x), xorV(x);
            andV &= y;
            orV |= y;
            xorV ^= y;
            const BoolVector notV = ~x;
            std::size_t count = 0;
            std::ptrdiff_t first = -1;
            std::ostringstream text;
            for (std::size_t i = 0; i < size; ++i) {
                EXPECT_EQ(andV.get(i), xs[i] && ys[i]);
                EXPECT_EQ(orV.get(i), xs[i] || ys[i]);
                EXPECT_EQ(xorV.get(i), xs[i] != ys[i]);
                EXPECT_EQ(notV.get(i), !xs[i]);
                count += xs[i];
                // first stays -1 when x has no true bit, matching firstTrue on an empty vector.
                if (xs[i] && first < 0)
                    first = static_cast<std::ptrdiff_t>(i);
                text << (xs[i] ? '1' : '0');
            }
            EXPECT_EQ(x.countTrue(), count);
            EXPECT_EQ(x.firstTrue(), first);
            EXPECT_EQ(x.allFalse(), count == 0);
            EXPECT_EQ(x.allTrue(), count == size);
            EXPECT_EQ(notV.countTrue(), size - count);
            std::ostringstream printed;
            printed << x;
            EXPECT_EQ(printed.str(), text.str());
        }
    }
}

TEST(BoolVector, FirstTrueFindsBitsInEveryWord)
{
    BoolVector v(200, false);
    // Bits are set from the highest index down, so each new bit becomes the first true one; the
    // indices cover the last word, a middle word and both sides of 64.
    for (std::size_t i : {199, 130, 64, 63, 0}) {
        v.set(i, true);
        EXPECT_EQ(v.firstTrue(), static_cast<std::ptrdiff_t>(i));
    }
}

TEST(BoolVector, IntersectAndCheckEmptyLeavesTheIntersection)
{
    BoolVector a(100, false), b(100, false);
    a.set(3, true);
    a.set(99, true);
    b.set(4, true);
    // Bits 3 and 99 against bit 4 share nothing, so true is returned and a is left as the empty
    // intersection.
    EXPECT_TRUE(BoolVector::intersectAndCheckEmpty(a, b));
    EXPECT_TRUE(a.allFalse());

    BoolVector c(100, false), d(100, true);
    c.set(99, true);
    c.set(50, true);
    d.set(50, false);
    // d clears only bit 50, so c keeps just 99 and the result is false.
    EXPECT_FALSE(BoolVector::intersectAndCheckEmpty(c, d));
    EXPECT_EQ(c.countTrue(), 1u);
    EXPECT_TRUE(c.get(99));
}

TEST(BoolVector, CopyAndAssignmentKeepTheirOwnWords)
{
    BoolVector a(65, false);
    a.set(64, true);
    BoolVector copy(a);
    copy.set(0, true);
    EXPECT_FALSE(a.get(0));
    EXPECT_TRUE(copy.get(64));

    BoolVector target(300, true); // different word count: reallocated
    target = a;
    EXPECT_TRUE(target == a);
    target.set(1, true);
    EXPECT_FALSE(a.get(1));

    BoolVector empty;
    // Assigning a default-constructed vector returns the target to the uninitialized state.
    target = empty;
    EXPECT_TRUE(target.uninitialized());
    EXPECT_EQ(target.firstTrue(), -1);

    BoolVector& self = a;
    // Self-assignment through a reference must keep a's single true bit at 64.
    a = self;
    EXPECT_EQ(a.countTrue(), 1u);

    // Elements are initialized in place; resize moves or copies them when it reallocates, and the
    // 47 new elements stay uninitialized.
    std::vector<BoolVector> rows(3);
    for (auto& row : rows)
        row.initialize(10, false);
    rows[1].set(2, true);
    rows[0] |= rows[1];
    rows.resize(50);
    EXPECT_TRUE(rows[0].get(2));
    EXPECT_TRUE(rows[40].uninitialized());
}

TEST(BoolVector, PrintsOneCharacterPerBitFromBitZero)
{
    BoolVector v(3, false);
    v.set(0, true);
    std::ostringstream out;
    out << v;
    EXPECT_EQ(out.str(), "100");
}

TEST(BoolVectorDeath, BrokenPreconditionsAbort)
{
    // Each death test matches the text of the failing assert, so rewording an assert in the
    // library breaks the test.
    EXPECT_DEATH({ BoolVector v; v.set(true); }, "_binCount != 0");
    EXPECT_DEATH({ BoolVector v(5, false); v.initialize(5, true); }, "uninitialized\\(\\)");
    EXPECT_DEATH({ BoolVector v; v.initialize(0, false); }, "size > 0");
    EXPECT_DEATH({ BoolVector a(10, false); BoolVector b(11, false); a &= b; }, "_size == v._size");
    EXPECT_DEATH({ BoolVector a(10, false); BoolVector b(11, false); BoolVector::intersectAndCheckEmpty(a, b); },
                 "v1._size == v2._size");
}
