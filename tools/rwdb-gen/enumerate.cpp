/*
 * Enumerates structures by depth-first search, appending one AND gate at a time. value holds each
 * node's 16-bit truth table, one bit per input assignment, and uses counts how many gates read
 * each node. Each branch pushes a gate and increments the counts before recursing, then undoes
 * both, so the state is shared by every branch. Branches are pruned for constant or repeated
 * functions, for too many unread gates, and by a colexicographic order on fanin pairs.
 */
#include "enumerate.hpp"

namespace rwdbgen {

namespace {

struct Enumerator {
    int gates;
    const std::function<void(const Structure&, FourInputFunction)>& found;
    Structure s;
    std::vector<unsigned> value;
    std::vector<int> uses;

    Enumerator(int n, const std::function<void(const Structure&, FourInputFunction)>& f)
        : gates(n), found(f), value(4 + static_cast<std::size_t>(n)), uses(4 + static_cast<std::size_t>(n), 0) {
        for (int i = 0; i < 4; ++i)
            value[static_cast<std::size_t>(i)] = pravix::npn::inputTable[i];
    }

    // An odd literal complements the node's table within the 16 valid bits.
    unsigned literal(int l) const { return value[static_cast<std::size_t>(l / 2)] ^ ((l & 1) ? 0xFFFFu : 0u); }

    // The scan covers the inputs too, so a gate that equals an input or its complement is
    // rejected.
    bool redundant(unsigned f, std::size_t nodes) const {
        if (f == 0 || f == 0xFFFF)
            return true;
        for (std::size_t n = 0; n < nodes; ++n)
            if (value[n] == f || (value[n] ^ 0xFFFFu) == f)
                return true;
        return false;
    }

    void extend(int g) {
        const int nodes = 4 + g;
        // At full size, every gate except the last must feed a later gate. Only the uncomplemented
        // last gate is reported as the root.
        if (g == gates) {
            for (int u = 4; u < nodes - 1; ++u)
                if (uses[static_cast<std::size_t>(u)] == 0)
                    return;
            s.root = 2 * (nodes - 1);
            found(s, static_cast<FourInputFunction>(value[static_cast<std::size_t>(nodes - 1)]));
            return;
        }
        // Gates not yet used must still find a user among the remaining ones.
        int unused = 0;
        for (int u = 4; u < nodes; ++u)
            unused += uses[static_cast<std::size_t>(u)] == 0 ? 1 : 0;
        // Each remaining gate can read at most two unread nodes. For example, 3 unread gates with
        // one gate left cannot all gain a reader, so the branch is cut.
        if (unused > 2 * (gates - g))
            return;
        // Fanin pairs increase colexicographically from gate to gate; every
        // structure has a topological order with that property.
        const int lastK = g == 0 ? 1 : s.gates.back()[1] / 2, lastJ = g == 0 ? 0 : s.gates.back()[0] / 2;
        for (int k = lastK; k < nodes; ++k)
            for (int j = k == lastK ? lastJ : 0; j < k; ++j)
                for (int pol = 0; pol < 4; ++pol) {
                    const int a = 2 * j + (pol & 1), b = 2 * k + (pol >> 1);
                    const unsigned f = literal(a) & literal(b);
                    if (redundant(f, static_cast<std::size_t>(nodes)))
                        continue;
                    // Slot nodes is the new gate's table; each branch overwrites it, so nothing
                    // has to be restored.
                    value[static_cast<std::size_t>(nodes)] = f;
                    s.gates.push_back({a, b});
                    ++uses[static_cast<std::size_t>(j)];
                    ++uses[static_cast<std::size_t>(k)];
                    extend(g + 1);
                    --uses[static_cast<std::size_t>(j)];
                    --uses[static_cast<std::size_t>(k)];
                    s.gates.pop_back();
                }
    }
};

} // namespace

void enumerateStructures(int gates, const std::function<void(const Structure&, FourInputFunction)>& found) {
    // With no gates, each of the eight input literals 0 to 7 is its own root.
    if (gates == 0) {
        for (int l = 0; l < 8; ++l) {
            Structure s;
            s.root = l;
            found(s, evaluate(s));
        }
        return;
    }
    Enumerator e(gates, found);
    e.extend(0);
}

} // namespace rwdbgen
