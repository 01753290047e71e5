/*
 * Checks that operator<< appends strings, characters and numbers in default stream format, that a
 * null character pointer adds nothing, and that a copy owns its own message.
 */
#include "exception.hpp"

#include <gtest/gtest.h>

#include <string>

using ostrel::Exception;

TEST(Exception, StreamsValuesIntoTheMessage)
{
    const char* missing = nullptr;
    char buffer[] = "buf";
    try {
        throw Exception() << "key " << std::string("\"x\"") << ' ' << 42 << ' ' << 0.25 << missing << buffer;
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "key \"x\" 42 0.25buf");
    }
    Exception empty;
    EXPECT_STREQ(empty.what(), "");
    Exception original;
    original << "first";
    Exception copy(original);
    copy << " second";
    EXPECT_STREQ(original.what(), "first");
    EXPECT_STREQ(copy.what(), "first second");
}
