/*
 * Keeps one shared pool of AND nodes with structural hashing, where literals 0 to 7 are the four
 * inputs and their complements and node k has literal 2*(4+k). add maps each gate of a structure
 * onto the pool, reusing any node with the same ordered fanin pair, and records the root literal
 * and gate count under the class. emit then writes the pool and the per-class records, so every
 * add must come before it; each node's fanins are inputs or earlier nodes.
 */
#include "database.hpp"

#include <algorithm>
#include <bitset>
#include <cstdio>

namespace rwdbgen {

int Database::lookup(int a, int b) const {
    // The key is ordered (smaller, larger), so a AND b and b AND a find the same node; -1 means
    // the pair is not in the pool yet.
    const auto it = _strash.find({std::min(a, b), std::max(a, b)});
    return it == _strash.end() ? -1 : it->second;
}

// Input literals pass through unchanged. A gate literal is mapped through gateLiteral, keeping its
// complement bit: l = 11 is gate 1 complemented, so if gate 1 maps to 20 the result is 21. It
// returns -1 while that gate is unmapped.
int Database::literalOf(const Structure&, int l, const std::vector<int>& gateLiteral) const {
    const int id = l / 2;
    if (id < 4)
        return l;
    const int g = gateLiteral[static_cast<std::size_t>(id - 4)];
    return g < 0 ? -1 : (g ^ (l & 1));
}

bool Database::add(int c, const Structure& s) {
    // A structure that strashes completely onto existing nodes is either a
    // duplicate (its root is already listed) or shares all of its gates.
    std::vector<int> gateLiteral(s.gates.size(), -1);
    // The first pass stops at the first gate the pool lacks, so later gates stay -1 and the root
    // is known only when every gate it depends on is already pooled.
    for (std::size_t g = 0; g < s.gates.size(); ++g) {
        const int a = literalOf(s, s.gates[g][0], gateLiteral), b = literalOf(s, s.gates[g][1], gateLiteral);
        if (a < 0 || b < 0)
            break;
        gateLiteral[g] = lookup(a, b);
    }
    auto& roots = _roots[static_cast<std::size_t>(c)];
    const int known = literalOf(s, s.root, gateLiteral);
    // Duplicates are checked only against this class's roots, so the same pool node may still
    // serve as a root in several classes.
    if (known >= 0 && std::find(roots.begin(), roots.end(), known) != roots.end())
        return false;
    // The second pass walks the gates in order, so each gate's fanins are mapped before it; hits
    // reuse pool nodes and misses append new ones.
    for (std::size_t g = 0; g < s.gates.size(); ++g) {
        const int a = literalOf(s, s.gates[g][0], gateLiteral), b = literalOf(s, s.gates[g][1], gateLiteral);
        const int found = lookup(a, b);
        if (found >= 0) {
            gateLiteral[g] = found;
            continue;
        }
        const std::pair<int, int> pair{std::min(a, b), std::max(a, b)};
        const int literal = 2 * (4 + static_cast<int>(_nodes.size()));
        _nodes.push_back(pair);
        _strash[pair] = literal;
        gateLiteral[g] = literal;
    }
    roots.push_back(literalOf(s, s.root, gateLiteral));
    // This is the structure's own gate count, not the number of nodes it added to the pool.
    _gateCounts[static_cast<std::size_t>(c)].push_back(static_cast<int>(s.gates.size()));
    return true;
}

std::size_t Database::rootCount() const {
    std::size_t n = 0;
    for (const auto& r : _roots)
        n += r.size();
    return n;
}

void Database::emit(std::ostream& os, const std::string& header) const {
    os << header;
    os << "#include \"reduce/rewrite_database.hpp\"\n\nnamespace pravix {\n\n";
    os << "const std::uint32_t rwdbAndNodeCount = " << _nodes.size() << ";\n\n";
    os << "const std::int32_t rwdbAndNodes[][2] = {\n";
    for (std::size_t k = 0; k < _nodes.size(); ++k)
        os << (k % 8 == 0 ? "    " : " ") << "{" << _nodes[k].first << ", " << _nodes[k].second << "},"
           << (k % 8 == 7 || k + 1 == _nodes.size() ? "\n" : "");
    os << "};\n\n";
    os << "// size, usedMask, count, roots: one line per class.\n";
    os << "const std::int32_t rwdbClassRecords[] = {\n";
    const auto* canonical = pravix::npn::canonicalFunctions();
    for (std::size_t c = 0; c < _roots.size(); ++c) {
        const auto& roots = _roots[c];
        const auto& gates = _gateCounts[c];
        // Size is written only when every implementation of the class has the same gate count,
        // plus one per support input: 3 gates with mask 0b1011 give 6. Otherwise it is -1.
        const unsigned mask = roots.empty() ? 0u : pravix::npn::supportMask(canonical[c]);
        int size = -1;
        if (!gates.empty() && std::all_of(gates.begin(), gates.end(), [&](int g) { return g == gates[0]; }))
            size = gates[0] + static_cast<int>(std::bitset<4>(mask).count());
        os << "    " << size << ", " << mask << ", " << roots.size() << ",";
        for (const int r : roots)
            os << " " << r << ",";
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", canonical[c]);
        os << " // class " << c << ": 0x" << hex << "\n";
    }
    os << "};\n\n} // namespace pravix\n";
}

} // namespace rwdbgen
