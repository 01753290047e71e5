/*
 * Tests readMap's line grammar and error messages, duplicate-key warnings, writeMap order, key
 * validation output and the typed conversions of fromString, getValue and getEnumValue. The helper
 * read parses a string into a fresh map, and errorOf turns a parse into the exception message.
 * Messages and captured standard output are compared whole, so any change of wording in the
 * library breaks these tests.
 */
#include "configmap.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

using ostrel::ConfigMap;

namespace {

ConfigMap read(const std::string& text)
{
    ConfigMap map;
    std::istringstream in(text);
    ostrel::readMap(map, in);
    return map;
}

// Returns the message of the thrown exception, or an empty string when readMap succeeds.
std::string errorOf(const std::string& text)
{
    try {
        read(text);
    } catch (const ostrel::Exception& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(ConfigMap, SkipsBlankAndCommentLines)
{
    // Blank lines, a lone carriage return and comment lines, indented or containing =, add no
    // entry.
    EXPECT_TRUE(read("\n   \n\t\n# comment\n    # indented comment = x\n\r\n").empty());
}

TEST(ConfigMap, ParsesEntriesWithOptionalBlanks)
{
    // Blanks around key and value and a trailing carriage return or newline are stripped, leaving
    // key gc_ratio and value 0.25.
    for (const char* text : {"gc_ratio=0.25", "gc_ratio = 0.25", "  gc_ratio\t=   0.25  ", "gc_ratio=0.25\r",
                             "gc_ratio=0.25\n"}) {
        const ConfigMap map = read(text);
        ASSERT_EQ(map.size(), 1u) << text;
        EXPECT_EQ(map.at("gc_ratio"), "0.25") << text;
        EXPECT_DOUBLE_EQ(ostrel::getValue<double>(map, "gc_ratio"), 0.25);
    }
    // Only the first = splits the line, so a=b=c has value b=c; a # inside a value is kept and an
    // empty value is allowed.
    const ConfigMap map = read("a=b=c\nh=a#b\nempty=\n");
    EXPECT_EQ(map.at("a"), "b=c");
    EXPECT_EQ(map.at("h"), "a#b");
    EXPECT_EQ(map.at("empty"), "");
}

TEST(ConfigMap, MalformedLinesNameTheWholeLine)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // Each message names the part that failed: no =, a value with an inner blank, or an empty key;
    // the quoted line keeps its trailing blanks.
    const Case cases[] = {
        {"key value second\n", "ERROR: readMap, error parsing '=' of line \"key value second\""},
        {"a = b c\n", "ERROR: readMap, error parsing value of line \"a = b c\""},
        {"onlykey\n", "ERROR: readMap, error parsing '=' of line \"onlykey\""},
        {"onlykey   \n", "ERROR: readMap, error parsing '=' of line \"onlykey   \""},
        {"=value\n", "ERROR: readMap, error parsing key of line \"=value\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.text), c.error) << c.text;

    // Entries before the malformed line are kept; nothing after it is read.
    ConfigMap map;
    std::istringstream in("x=1\nbad line\ny=2\n");
    EXPECT_THROW(ostrel::readMap(map, in), ostrel::Exception);
    // y=2 follows the bad line, so a size of 1 shows that reading stopped at the error.
    EXPECT_EQ(map.size(), 1u);
    EXPECT_TRUE(ostrel::hasKey(map, "x"));
}

TEST(ConfigMap, DuplicateKeysWarnAndOverwrite)
{
    // One duplicate prints two warnings, first from readMap and then one naming setValue<T>, and
    // the later value wins.
    testing::internal::CaptureStdout();
    const ConfigMap map = read("k=1\nk=2\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "WARNING: readMap, duplicate key \"k\" in map. overwriting...\n"
              "WARNING: setValue<T>, key \"k\" already exists in the map\n");
    EXPECT_EQ(map.at("k"), "2");
}

TEST(ConfigMap, WritesInKeyOrder)
{
    std::ostringstream out;
    // b is read before a, yet a is written first: output follows the map's key order.
    ostrel::writeMap(read("b=2\na=1\n"), out);
    EXPECT_EQ(out.str(), "a=1\nb=2\n");
}

TEST(ConfigMap, KeyChecksReportEveryOffender)
{
    const ConfigMap map = read("zeta=1\nalpha=2\nok=3\n");
    testing::internal::CaptureStdout();
    // Every offending key is reported in key order before false is returned; listed valid keys
    // absent from the map do no harm.
    EXPECT_FALSE(ostrel::allKeysAreValid(map, {"ok"}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "INFO: allKeysAreValid, key \"alpha\" is not valid\n"
              "INFO: allKeysAreValid, key \"zeta\" is not valid\n");
    EXPECT_TRUE(ostrel::allKeysAreValid(map, {"ok", "alpha", "zeta", "more"}));

    testing::internal::CaptureStdout();
    // Missing keys are reported sorted, b before x, not in the order of the list.
    EXPECT_FALSE(ostrel::containsAllKeys(map, {"ok", "x", "b"}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "INFO: containsAllKeys, key \"b\" is not in the map\n"
              "INFO: containsAllKeys, key \"x\" is not in the map\n");
    EXPECT_TRUE(ostrel::containsAllKeys(map, {"ok", "zeta"}));
}

TEST(ConfigMap, ConvertsValues)
{
    // Booleans accept three spellings each of true and false, plus 1 and 0; any other word throws.
    for (const char* word : {"true", "True", "TRUE", "1"})
        EXPECT_TRUE(ostrel::fromString<bool>(word)) << word;
    for (const char* word : {"false", "False", "FALSE", "0"})
        EXPECT_FALSE(ostrel::fromString<bool>(word)) << word;

    const auto errorOfConversion = [](auto convert) -> std::string {
        try {
            convert();
        } catch (const ostrel::Exception& e) {
            return e.what();
        }
        return "";
    };
    EXPECT_EQ(errorOfConversion([] { ostrel::fromString<bool>("yes"); }),
              "ERROR: fromString<bool>, parsing string \"yes\" failed");
    // A number must fill the whole text and fit its type: empty text, trailing
    // characters, a dangling exponent and out-of-range values are errors.
    const auto failure = [](const std::string& text) {
        return "ERROR: fromString<T>, parsing string \"" + text + "\" failed";
    };
    // Blanks at either end, hex, inf, nan, and values that overflow or underflow a double all
    // fail.
    for (const char* text : {"0.5x", "abc", "", "1e", "1e+", "-", ".", "e5", " 1", "1 ", "0x10", "inf", "nan",
                             "--1", "1e400", "-1e400", "1e-400"})
        EXPECT_EQ(errorOfConversion([text] { ostrel::fromString<double>(text); }), failure(text)) << text;
    // For int, fractions, exponents, trailing letters and values one beyond either limit fail; a
    // lone + fails while +5 parses below.
    for (const char* text : {"3.5", "", "2147483648", "-2147483649", "99999999999999999999", "1e3", "12a", "+"})
        EXPECT_EQ(errorOfConversion([text] { ostrel::fromString<int>(text); }), failure(text)) << text;
    // unsigned rejects a minus sign and the first value past its maximum.
    for (const char* text : {"-1", "4294967296"})
        EXPECT_EQ(errorOfConversion([text] { ostrel::fromString<unsigned>(text); }), failure(text)) << text;

    EXPECT_EQ(ostrel::fromString<int>("-17"), -17);
    EXPECT_EQ(ostrel::fromString<int>("+5"), 5);
    EXPECT_EQ(ostrel::fromString<int>("2147483647"), 2147483647);
    // The minimum is written as -2147483647 - 1 because 2147483648 alone does not fit an int.
    EXPECT_EQ(ostrel::fromString<int>("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(ostrel::fromString<unsigned>("4294967295"), 4294967295u);
    EXPECT_EQ(ostrel::fromString<std::int64_t>("-9223372036854775808"), INT64_MIN);
    EXPECT_DOUBLE_EQ(ostrel::fromString<double>("0.25"), 0.25);
    EXPECT_DOUBLE_EQ(ostrel::fromString<double>(".5"), 0.5);
    EXPECT_DOUBLE_EQ(ostrel::fromString<double>("5."), 5.0);
    EXPECT_DOUBLE_EQ(ostrel::fromString<double>("-1.5E+2"), -150.0);
    EXPECT_DOUBLE_EQ(ostrel::fromString<double>("1e-300"), 1e-300);
    EXPECT_FLOAT_EQ(ostrel::fromString<float>("3.25"), 3.25f);
    // 1e39 is beyond float's range, so the float conversion fails although a double would hold it.
    EXPECT_EQ(errorOfConversion([] { ostrel::fromString<float>("1e39"); }), failure("1e39"));
}

TEST(ConfigMap, TypedAccess)
{
    // flag uses the spelling False; bad differs from a mapped word only in letter case.
    const ConfigMap map = read("flag=False\nname=node\nmode=cone_size\nbad=Cone_size\n");
    EXPECT_EQ(ostrel::getValue<std::string>(map, "name"), "node");
    try {
        ostrel::getValue<std::string>(map, "absent");
        ADD_FAILURE();
    } catch (const ostrel::Exception& e) {
        EXPECT_STREQ(e.what(), "ERROR: getValue<T>, key \"absent\" not found in map");
    }

    bool flag = true;
    // This form returns whether the key exists and writes the output only when it does.
    EXPECT_TRUE(ostrel::getValue(map, "flag", flag));
    EXPECT_FALSE(flag);
    bool untouched = true;
    EXPECT_FALSE(ostrel::getValue(map, "absent", untouched));
    EXPECT_TRUE(untouched);

    const std::map<std::string, int> words{{"none", 0}, {"cone_size", 1}};
    // The stored word is looked up in the given table by exact, case-sensitive match, so Cone_size
    // throws with a message naming getValue.
    EXPECT_EQ(ostrel::getEnumValue(map, "mode", words), 1);
    try {
        ostrel::getEnumValue(map, "bad", words);
        ADD_FAILURE();
    } catch (const ostrel::Exception& e) {
        EXPECT_STREQ(e.what(), "ERROR: getValue, value \"Cone_size\" not found in mapping");
    }
}
