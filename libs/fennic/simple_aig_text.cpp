// Plain-text form of one interpolant cone: a root line, then one line per
// node ("n and( a b )" or "n var( v )"), "!" marking negated references.
#include "simple_aig.hpp"

#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace fennic {

// Writes the cone of root to out. Each node line names operand node indices, so parse matches
// lines by index and does not depend on their order.
void SimpleAIG::print(SimpleAIGEdge root, std::ostream& out) const {
    if (!root.isValid()) {
        std::cout << "root INVALID!\n" << std::endl;
        return;
    }
    if (root.value() == 0) { out << "root FALSE\n"; return; }
    if (root.value() == 1) { out << "root TRUE\n"; return; }
    // The root line names a node index with an optional "!", e.g. "root !5".
    out << "root " << (root.isNegated() ? "!" : "") << root.getNodeIndex() << "\n";
    for (int32_t n : coneWalk(root)) {
        const auto& node = nodes_[n];
        if (node.second != 0) {
            const SimpleAIGEdge a(node.first), b(node.second);
            out << n << " and( " << (a.isNegated() ? "!" : "") << a.getNodeIndex() << " "
                << (b.isNegated() ? "!" : "") << b.getNodeIndex() << " )\n";
        } else {
            // Inputs print their variable label, not their node index.
            out << n << " var( " << node.first << " )\n";
        }
    }
}

// Rebuilds a cone written by print into this graph and returns its root edge. Input lines create
// inputs in file order. AND lines are stored and built only when reachable from the root.
SimpleAIGEdge SimpleAIG::parse(std::istream& in) {
    // A graph holding more than the constant node is cleared, which voids every earlier edge.
    if (nodes_.size() > 1) reset();

    std::string line;
    std::getline(in, line);
    std::vector<std::string> sp = split(line);
    assert(sp.size() == 2);
    assert(sp[0] == "root");
    // Constant roots carry no node lines.
    if (sp[1] == "TRUE") return SimpleAIGEdge(1);
    if (sp[1] == "FALSE") return SimpleAIGEdge(0);
    // Holds label * 2 + negation, e.g. "!5" gives 11.
    const int32_t root = negatedstring2int(sp[1]);

    std::map<int32_t, SimpleAIGEdge> mapping;
    std::map<int32_t, std::pair<int32_t, int32_t>> ands;
    while (std::getline(in, line)) {
        sp = split(line);
        if (sp.size() != 4 && sp.size() != 5) {
            std::cout << "ERROR: bad number of tokens in line '" << line << "'" << std::endl;
            assert(sp.size() == 4 || sp.size() == 5);
        }
        assert(sp[0].size() > 0);
        const int32_t index = string2int(sp[0]);
        assert(mapping.find(index) == mapping.end());
        assert(ands.find(index) == ands.end());
        if (sp.size() == 4) {
            assert(sp[1] == "var(" && !sp[2].empty() && sp[3] == ")");
            mapping[index] = CreateVar(string2int(sp[2]));
        } else {
            assert(sp[1] == "and(" && !sp[2].empty() && !sp[3].empty() && sp[4] == ")");
            std::string first = sp[2];
            // Accepts a trailing comma after the first operand, as in "and( 3, !4 )".
            if (first.back() == ',') first.pop_back();
            ands[index] = {negatedstring2int(first), negatedstring2int(sp[3])};
        }
    }

    // Operand values are label * 2 + negation; resolve each label once.
    std::vector<int32_t> stack{root >> 1};
    // Iterative post-order: a label stays on the stack until both operand labels are mapped, then
    // its And is built. A label pushed twice is dropped once it is mapped.
    while (!stack.empty()) {
        const int32_t t = stack.back();
        if (mapping.count(t)) { stack.pop_back(); continue; }
        auto a = ands.find(t);
        assert(a != ands.end());
        const int32_t l1 = a->second.first, l2 = a->second.second;
        auto m1 = mapping.find(l1 >> 1);
        if (m1 == mapping.end()) { stack.push_back(l1 >> 1); continue; }
        auto m2 = mapping.find(l2 >> 1);
        if (m2 == mapping.end()) { stack.push_back(l2 >> 1); continue; }
        const SimpleAIGEdge o1 = (l1 & 1) ? !m1->second : m1->second;
        const SimpleAIGEdge o2 = (l2 & 1) ? !m2->second : m2->second;
        mapping[t] = And(o1, o2);
        stack.pop_back();
    }
    auto proot = mapping.find(root >> 1);
    assert(proot != mapping.end());
    // Reapplies the negation written on the root line.
    return (root & 1) ? !proot->second : proot->second;
}

int32_t string2int(const std::string& text) {
    std::istringstream in(text);
    int32_t value = 0;
    in >> value;
    // The whole token must be one integer. "12x" leaves text unread and "" fails, and both throw.
    if (in.fail() || !in.eof()) {
        std::cout << "ERROR: cannot parse integer '" << text << "'" << std::endl;
        throw std::invalid_argument("cannot parse integer '" + text + "'");
    }
    return value;
}

// "7" gives 14 and "!7" gives 15, matching edge values.
int32_t negatedstring2int(const std::string& input) {
    assert(input.size() > 0);
    if (input[0] != '!') return 2 * string2int(input);
    assert(input.size() > 1);
    return 2 * string2int(input.substr(1)) + 1;
}

// Splits at every single blank, so doubled or trailing blanks yield empty tokens; e.g. "root !5"
// gives "root" and "!5".
std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> tokens;
    std::size_t start = 0;
    for (;;) {
        const std::size_t blank = text.find(' ', start);
        if (blank == std::string::npos) {
            tokens.push_back(text.substr(start));
            return tokens;
        }
        tokens.push_back(text.substr(start, blank - start));
        start = blank + 1;
    }
}

} // namespace fennic
