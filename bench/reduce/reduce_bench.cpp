// Builds an arithmetic circuit, writes it as binary AIGER and reduces it
// (reduce_report.hpp).
// Circuits: mult<W> (array multiplier), miter<W> (two multipliers with their
// operands swapped, XOR-ed output by output) and adders<W> (a ripple-carry
// adder and a carry-select form of the same sum).
#include "reduce_report.hpp"

#include <cstdlib>
#include <iostream>
#include <string>

using graphbench::E;

namespace {

// Returns a.size()+1 bits with the carry out last, and reads b only at a's indices. For a and b of
// 4 bits this gives 5 bits.
std::vector<E> rippleAdd(const std::vector<E>& a, const std::vector<E>& b, E carry) {
    std::vector<E> sum;
    for (std::size_t i = 0; i < a.size(); ++i) {
        E s, c;
        graphbench::fullAdder(a[i], b[i], carry, s, c);
        sum.push_back(s);
        carry = c;
    }
    sum.push_back(carry);
    return sum;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: reduce_bench (mult|miter|adders)<width> OUT.aig\n";
        return 2;
    }
    const std::string name = argv[1];
    // For "mult8", kind is "mult" and w is 8.
    const std::size_t digits = name.find_first_of("0123456789");
    const std::string kind = name.substr(0, digits);
    const auto w = static_cast<std::size_t>(std::atoi(name.c_str() + digits));
    pravix::Manager m;
    m.toggleAutomaticFRAIGing(false);
    std::vector<pravix::EdgeRef> vars;
    std::vector<E> a, b;
    for (std::size_t i = 0; i < w; ++i) {
        // The EdgeRefs in vars keep the inputs referenced after a and b are cleared.
        vars.push_back(m.addVariable("a" + std::to_string(i)));
        a.push_back(vars.back().getInternal());
    }
    for (std::size_t i = 0; i < w; ++i) {
        vars.push_back(m.addVariable("b" + std::to_string(i)));
        b.push_back(vars.back().getInternal());
    }
    std::vector<E> outs;
    if (kind == "mult") {
        outs = graphbench::arrayMultiplier(a, b);
    } else if (kind == "miter") {
        // Both products have 2w bits, so the XORs pair up output by output.
        const auto p = graphbench::arrayMultiplier(a, b), q = graphbench::arrayMultiplier(b, a);
        for (std::size_t i = 0; i < p.size(); ++i)
            outs.push_back(graphbench::xorE(p[i], q[i]));
    } else if (kind == "adders") {
        const auto ripple = rippleAdd(a, b, E());
        // Carry select: the upper half computed for both carries.
        const std::size_t h = w / 2;
        const std::vector<E> al(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(h)),
            bl(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(h)),
            ah(a.begin() + static_cast<std::ptrdiff_t>(h), a.end()),
            bh(b.begin() + static_cast<std::ptrdiff_t>(h), b.end());
        const auto low = rippleAdd(al, bl, E());
        // high1 takes !E(), a constant carry-in of one, for the case where the low half carries
        // out.
        const auto high0 = rippleAdd(ah, bh, E()), high1 = rippleAdd(ah, bh, !E());
        const E c = low.back();
        std::vector<E> select(low.begin(), low.end() - 1);
        for (std::size_t i = 0; i < high0.size(); ++i)
            select.push_back(graphbench::orE(c & high1[i], (!c) & high0[i]));
        for (std::size_t i = 0; i < ripple.size(); ++i)
            outs.push_back(graphbench::xorE(ripple[i], select[i]));
    } else {
        std::cerr << "[ERROR] Unknown circuit " << name << "\n";
        return 255;
    }
    std::vector<pravix::EdgeRef> roots;
    for (const E& e : outs)
        roots.emplace_back(m.extRefTable(), e);
    // The internal edges are dropped so that the EdgeRefs in roots and vars are the handles passed
    // on to the reduction.
    outs.clear();
    a.clear();
    b.clear();
    return reducebench::reduceAndReport(m, name, roots, argv[2]);
}
