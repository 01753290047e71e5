#include "Instance.hpp"
#include <gtest/gtest.h>
TEST(Placeholder, Builds) { qbf::Instance instance; EXPECT_EQ(instance._variables, 0); }
