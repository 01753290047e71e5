// The shared node set of the rewriting database and its emission as a C++
// source file in the layout reduce/rewrite_database.hpp describes.
#pragma once

#include "structure.hpp"

#include <map>
#include <ostream>
#include <utility>
#include <vector>

namespace rwdbgen {

class Database {
public:
    explicit Database(int classes) : _roots(static_cast<std::size_t>(classes)), _gateCounts(_roots.size()) {}

    // Adds an implementation of class c, sharing every gate that an earlier
    // implementation already has. Returns false (and adds nothing) when the
    // class already holds the same structure.
    bool add(int c, const Structure& s);

    void emit(std::ostream& os, const std::string& header) const;

    std::size_t nodeCount() const { return _nodes.size(); }
    std::size_t rootCount() const;

private:
    int lookup(int a, int b) const;
    int literalOf(const Structure& s, int l, const std::vector<int>& gateLiteral) const;

    std::vector<std::pair<int, int>> _nodes;
    std::map<std::pair<int, int>, int> _strash;
    std::vector<std::vector<int>> _roots;
    std::vector<std::vector<int>> _gateCounts;
};

} // namespace rwdbgen
