/*
 * Parses and writes the text form of configuration maps and checks the syntax of numbers for the
 * typed readers. readMap skips blanks and comment lines and hands every other line to parseEntry,
 * which splits it into key and value, stores it, and throws on a malformed line. The detail
 * parsers first check the whole text with wellFormed and only then call the strto functions, using
 * errno or a finiteness test to catch values that do not fit.
 */
#include "configmap.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>

namespace ostrel {

namespace {

// These are the same six characters that std::isspace accepts in the C locale, independent of the
// current locale.
bool isWhite(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::size_t skipWhite(const std::string& line, std::size_t i)
{
    while (i < line.size() && isWhite(static_cast<unsigned char>(line[i])))
        ++i;
    return i;
}

Exception lineError(const char* what, const std::string& line)
{
    return Exception() << "ERROR: readMap, error parsing " << what << " of line \"" << line << "\"";
}

void parseEntry(ConfigMap& map, const std::string& line)
{
    std::size_t i = skipWhite(line, 0);
    if (i == line.size())
        throw lineError("key", line);
    const std::size_t keyStart = i;
    while (i < line.size() && !isWhite(static_cast<unsigned char>(line[i])) && line[i] != '=')
        ++i;
    // A line starting with '=' has an empty key and is rejected here.
    if (i == keyStart)
        throw lineError("key", line);
    // A key that runs to the end of the line, as in threads, has no '=' at all.
    if (i == line.size())
        throw lineError("'='", line);
    const std::string key = line.substr(keyStart, i - keyStart);

    i = skipWhite(line, i);
    if (i == line.size() || line[i] != '=')
        throw lineError("'='", line);
    // The value may be empty: the line key = stores an empty string.
    i = skipWhite(line, i + 1);
    const std::size_t valueStart = i;
    while (i < line.size() && !isWhite(static_cast<unsigned char>(line[i])))
        ++i;
    const std::string value = line.substr(valueStart, i - valueStart);
    // A second word after the value, as in a = b c, is rejected rather than dropped.
    if (skipWhite(line, i) != line.size())
        throw lineError("value", line);

    // A repeated key prints warnings, and the later line's value replaces the earlier one.
    if (hasKey(map, key)) {
        std::cout << "WARNING: readMap, duplicate key \"" << key << "\" in map. overwriting..." << std::endl;
        std::cout << "WARNING: setValue<T>, key \"" << key << "\" already exists in the map" << std::endl;
    }
    map[key] = value;
}

} // namespace

void readMap(ConfigMap& map, std::istream& in)
{
    std::string line;
    // The leading blanks of a line are consumed one character per pass, so a '#' after indentation
    // is still seen as a comment.
    while (!in.fail() && !in.bad()) {
        const int next = in.peek();
        if (next == std::char_traits<char>::eof())
            break;
        if (isWhite(next)) {
            in.get();
        } else if (next == '#') {
            std::getline(in, line);
        } else {
            std::getline(in, line);
            parseEntry(map, line);
        }
    }
}

void writeMap(const ConfigMap& map, std::ostream& out)
{
    // std::map yields the entries in ascending key order; each is written without blanks around
    // '='.
    for (const auto& entry : map)
        out << entry.first << "=" << entry.second << std::endl;
}

bool hasKey(const ConfigMap& map, const std::string& key) { return map.find(key) != map.end(); }

bool allKeysAreValid(const ConfigMap& map, const KeySet& validKeys)
{
    // An empty map is valid; any unknown key makes the result false.
    bool valid = true;
    for (const auto& entry : map) {
        if (validKeys.count(entry.first) == 0) {
            std::cout << "INFO: allKeysAreValid, key \"" << entry.first << "\" is not valid" << std::endl;
            valid = false;
        }
    }
    return valid;
}

bool containsAllKeys(const ConfigMap& map, const KeySet& keys)
{
    // An empty key set is always complete.
    bool complete = true;
    for (const auto& key : keys) {
        if (!hasKey(map, key)) {
            std::cout << "INFO: containsAllKeys, key \"" << key << "\" is not in the map" << std::endl;
            complete = false;
        }
    }
    return complete;
}

namespace detail {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the run of digits at text[i...].
std::size_t digits(const std::string& text, std::size_t i)
{
    std::size_t j = i;
    while (j < text.size() && isDigit(text[j]))
        ++j;
    return j - i;
}

// Checks the syntax the parsers accept; strto* would also take blanks,
// hexadecimal, inf and nan, or stop early without complaint.
bool wellFormed(const std::string& text, bool allowMinus, bool floating)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || (allowMinus && text[i] == '-')))
        ++i;
    const std::size_t whole = digits(text, i);
    i += whole;
    std::size_t fraction = 0;
    if (floating && i < text.size() && text[i] == '.') {
        fraction = digits(text, i + 1);
        i += 1 + fraction;
    }
    // Examples: .5 and 5. pass for floating point, while +, . and empty text fail here because
    // they hold no digit.
    if (whole == 0 && fraction == 0)
        return false;
    if (floating && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        const std::size_t exponent = digits(text, i);
        // 1e and 1e+ fail here, while 1e+3 passes.
        if (exponent == 0)
            return false;
        i += exponent;
    }
    // Trailing characters, as in 12abc or a trailing blank, leave i short of the end.
    return i == text.size();
}

} // namespace

bool parseSigned(const std::string& text, long long& value)
{
    if (!wellFormed(text, true, false))
        return false;
    // strtoll sets errno only on failure, so it is cleared first; on overflow it returns the
    // clamped limit and sets ERANGE.
    errno = 0;
    value = std::strtoll(text.c_str(), nullptr, 10);
    return errno != ERANGE;
}

bool parseUnsigned(const std::string& text, unsigned long long& value)
{
    // A minus sign is refused because strtoull would accept -1 and wrap it to the largest value.
    if (!wellFormed(text, false, false))
        return false;
    errno = 0;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return errno != ERANGE;
}

bool parseFloating(const std::string& text, long double& value)
{
    if (!wellFormed(text, true, true))
        return false;
    // ERANGE also flags results that are merely subnormal; the caller judges
    // the range against its own type, so only an overflow counts here.
    value = std::strtold(text.c_str(), nullptr);
    return std::isfinite(value);
}

} // namespace detail

template <>
bool fromString<bool>(const std::string& text)
{
    // Only these eight spellings are accepted; yes or a padded true throws.
    if (text == "true" || text == "True" || text == "TRUE" || text == "1")
        return true;
    if (text == "false" || text == "False" || text == "FALSE" || text == "0")
        return false;
    throw Exception() << "ERROR: fromString<bool>, parsing string \"" << text << "\" failed";
}

} // namespace ostrel
