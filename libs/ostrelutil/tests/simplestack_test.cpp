/*
 * Checks SimpleStack's doubling growth, last-in-first-out order across growth, clear, pointer
 * elements and the zero-capacity assert.
 */
#include "simplestack.hpp"

#include <gtest/gtest.h>

using ostrel::SimpleStack;

TEST(SimpleStack, DoublesWhenFullAndKeepsEveryElement)
{
    SimpleStack<unsigned> stack(1);
    EXPECT_TRUE(stack.empty());
    // Capacity 1 holds 1, 2, 4, ... elements before each growth.
    std::size_t expectedCapacity = 1;
    for (unsigned i = 0; i < 1000; ++i) {
        // Pushing i fills slot i, which equals the capacity only when the stack is full, so the
        // expected capacity doubles just before that push.
        if (i == expectedCapacity)
            expectedCapacity *= 2;
        stack.push(i);
        EXPECT_EQ(stack.capacity(), expectedCapacity) << i;
    }
    EXPECT_EQ(stack.pop(), 999u);
    // i-- > 0 counts 998 down to 0 after the first pop.
    for (unsigned i = 999; i-- > 0;)
        ASSERT_EQ(stack.pop(), i);
    EXPECT_TRUE(stack.empty());

    stack.push(5);
    stack.push(6);
    stack.clear();
    EXPECT_TRUE(stack.empty());
    stack.push(7);
    EXPECT_EQ(stack.pop(), 7u);
}

TEST(SimpleStack, HoldsPointers)
{
    int a = 1, b = 2;
    SimpleStack<int*> stack(1024);
    stack.push(&a);
    stack.push(&b);
    EXPECT_EQ(stack.pop(), &b);
    EXPECT_EQ(stack.pop(), &a);
    EXPECT_TRUE(stack.empty());
}

TEST(SimpleStackDeath, ZeroCapacityAborts)
{
    EXPECT_DEATH({ SimpleStack<int> stack(0); }, "initialcapacity > 0");
}
