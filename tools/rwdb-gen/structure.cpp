/*
 * Simulates, remaps and keys the AND-inverter structures declared in structure.hpp. evaluate
 * computes a truth table by running the gates in order. transform moves input literals and the
 * root through a transformation word. canonicalKey expands each gate into a nested string with
 * sorted operands.
 */
#include "structure.hpp"

#include <algorithm>

namespace rwdbgen {

FourInputFunction evaluate(const Structure& s) {
    std::vector<unsigned> value(4 + s.gates.size());
    for (int i = 0; i < 4; ++i)
        value[static_cast<std::size_t>(i)] = pravix::npn::inputTable[i];
    // Complementing a literal flips its low 16 truth-table bits, so literal 5 reads input 2
    // inverted.
    auto literal = [&](int l) { return value[static_cast<std::size_t>(l / 2)] ^ ((l & 1) ? 0xFFFFu : 0u); };
    for (std::size_t g = 0; g < s.gates.size(); ++g)
        value[4 + g] = literal(s.gates[g][0]) & literal(s.gates[g][1]);
    return static_cast<FourInputFunction>(literal(s.root) & 0xFFFFu);
}

Structure transform(const Structure& s, std::uint32_t word) {
    using namespace pravix::npn;
    auto map = [&](int l) {
        const int id = l / 2;
        // Gate literals keep their ids; only the four inputs are permuted and complemented.
        if (id >= 4)
            return l;
        return static_cast<int>(2 * position(word, id)) + ((l & 1) ^ (inputNegation(word, id) ? 1 : 0));
    };
    Structure t;
    for (const auto& g : s.gates) {
        int a = map(g[0]), b = map(g[1]);
        // Remapping inputs can reverse fanin order, so each pair is reordered to a <= b.
        if (a > b)
            std::swap(a, b);
        t.gates.push_back({a, b});
    }
    t.root = map(s.root) ^ (outputNegation(word) ? 1 : 0);
    return t;
}

std::string canonicalKey(const Structure& s) {
    std::vector<std::string> key(4 + s.gates.size());
    for (int i = 0; i < 4; ++i)
        key[static_cast<std::size_t>(i)] = std::to_string(i);
    auto literal = [&](int l) { return ((l & 1) ? "!" : "") + key[static_cast<std::size_t>(l / 2)]; };
    for (std::size_t g = 0; g < s.gates.size(); ++g) {
        std::string a = literal(s.gates[g][0]), b = literal(s.gates[g][1]);
        // Ordering the operand strings makes the key independent of fanin order.
        if (b < a)
            std::swap(a, b);
        key[4 + g] = "(" + a + " " + b + ")";
    }
    return literal(s.root);
}

} // namespace rwdbgen
