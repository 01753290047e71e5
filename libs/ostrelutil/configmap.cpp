#include "configmap.hpp"

#include <iostream>

namespace ostrel {

namespace {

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
    if (i == keyStart)
        throw lineError("key", line);
    if (i == line.size())
        throw lineError("'='", line);
    const std::string key = line.substr(keyStart, i - keyStart);

    i = skipWhite(line, i);
    if (i == line.size() || line[i] != '=')
        throw lineError("'='", line);
    i = skipWhite(line, i + 1);
    const std::size_t valueStart = i;
    while (i < line.size() && !isWhite(static_cast<unsigned char>(line[i])))
        ++i;
    const std::string value = line.substr(valueStart, i - valueStart);
    if (skipWhite(line, i) != line.size())
        throw lineError("value", line);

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
    for (const auto& entry : map)
        out << entry.first << "=" << entry.second << std::endl;
}

bool hasKey(const ConfigMap& map, const std::string& key) { return map.find(key) != map.end(); }

bool allKeysAreValid(const ConfigMap& map, const KeySet& validKeys)
{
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
    bool complete = true;
    for (const auto& key : keys) {
        if (!hasKey(map, key)) {
            std::cout << "INFO: containsAllKeys, key \"" << key << "\" is not in the map" << std::endl;
            complete = false;
        }
    }
    return complete;
}

template <>
bool fromString<bool>(const std::string& text)
{
    if (text == "true" || text == "True" || text == "TRUE" || text == "1")
        return true;
    if (text == "false" || text == "False" || text == "FALSE" || text == "0")
        return false;
    throw Exception() << "ERROR: fromString<bool>, parsing string \"" << text << "\" failed";
}

} // namespace ostrel
