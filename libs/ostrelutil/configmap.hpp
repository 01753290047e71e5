// Key=value configuration maps: reading and writing them as text, checking
// their keys against a set of names, and typed access with conversion from
// text. Every failure is raised as ostrel::Exception; notices go to standard
// output.
//
// Text form: one entry per line, "key = value", blanks around "=" optional;
// blank lines and lines whose first non-blank character is "#" are skipped.
// A key is one or more characters other than white space and "="; a value is
// zero or more characters other than white space (it may hold "=" and "#").
#pragma once

#include "exception.hpp"

#include <cmath>
#include <istream>
#include <limits>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>

namespace ostrel {

using ConfigMap = std::map<std::string, std::string>;
using KeySet = std::set<std::string>;

// Reads entries until the stream ends or fails. Entries read before a
// malformed line stay in map.
void readMap(ConfigMap& map, std::istream& in);
void writeMap(const ConfigMap& map, std::ostream& out);
bool hasKey(const ConfigMap& map, const std::string& key);
// Reports every key of map that validKeys lacks.
bool allKeysAreValid(const ConfigMap& map, const KeySet& validKeys);
// Reports every name of keys that map lacks.
bool containsAllKeys(const ConfigMap& map, const KeySet& keys);

namespace detail {
// Whole-text decimal numbers: an optional sign, digits, and for floating
// point an optional fraction and exponent (at least one digit in each part
// present). No blanks, no hexadecimal, no inf or nan. False when the text is
// not such a number or its value does not fit the wide type.
bool parseSigned(const std::string& text, long long& value);
bool parseUnsigned(const std::string& text, unsigned long long& value);
bool parseFloating(const std::string& text, long double& value);

template <typename T>
bool parseNumber(const std::string& text, T& value)
{
    static_assert(std::is_arithmetic<T>::value, "fromString converts numbers, bool and std::string");
    if constexpr (std::is_floating_point<T>::value) {
        long double v;
        // A value that would round to infinity or to zero is out of range.
        if (!parseFloating(text, v) || std::fabs(v) > std::numeric_limits<T>::max())
            return false;
        value = static_cast<T>(v);
        return v == 0 || value != 0;
    } else if constexpr (std::is_signed<T>::value) {
        long long v;
        if (!parseSigned(text, v) || v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
            return false;
        value = static_cast<T>(v);
        return true;
    } else {
        unsigned long long v;
        if (!parseUnsigned(text, v) || v > std::numeric_limits<T>::max())
            return false;
        value = static_cast<T>(v);
        return true;
    }
}
} // namespace detail

// Numbers: the whole text must be one number of T's range. Empty text,
// trailing characters, a dangling exponent ("1e") and values beyond the
// type's range are errors, so a setting never silently becomes 0 or a
// clipped value.
template <typename T>
T fromString(const std::string& text)
{
    T value{};
    if (!detail::parseNumber(text, value))
        throw Exception() << "ERROR: fromString<T>, parsing string \"" << text << "\" failed";
    return value;
}

template <>
bool fromString<bool>(const std::string& text);

template <>
inline std::string fromString<std::string>(const std::string& text)
{
    return text;
}

template <typename T>
T getValue(const ConfigMap& map, const std::string& key)
{
    const auto entry = map.find(key);
    if (entry == map.end())
        throw Exception() << "ERROR: getValue<T>, key \"" << key << "\" not found in map";
    return fromString<T>(entry->second);
}

// Leaves value untouched and answers false when the key is missing.
template <typename T>
bool getValue(const ConfigMap& map, const std::string& key, T& value)
{
    const auto entry = map.find(key);
    if (entry == map.end())
        return false;
    value = fromString<T>(entry->second);
    return true;
}

// Enumeration settings: the key's value is one of the words of `words`
// (case-sensitive), and the answer is the enumerator the word stands for.
template <typename T>
T getEnumValue(const ConfigMap& map, const std::string& key, const std::map<std::string, T>& words)
{
    const std::string word = getValue<std::string>(map, key);
    const auto entry = words.find(word);
    if (entry == words.end())
        throw Exception() << "ERROR: getValue, value \"" << word << "\" not found in mapping";
    return entry->second;
}

} // namespace ostrel
