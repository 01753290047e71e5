// Backend over our package (fixed order: automatic reordering stays off).
#include "bdd.hpp"
#include "workload.hpp"

#include <unordered_map>

namespace {

struct Ours {
    using F = bdd::Bdd;
    bdd::Manager m;

    void declareVars(int n) {
        for (int i = 0; i < n; ++i) {
            m.newVar();
        }
    }
    F one() { return m.one(); }
    F zero() { return m.zero(); }
    F var(int i) { return m.ithVar(static_cast<unsigned>(i)); }
    F band(F a, F b) { return m.bddAnd(a, b); }
    F bor(F a, F b) { return m.bddOr(a, b); }
    F bxor(F a, F b) { return m.bddXor(a, b); }
    F bnand(F a, F b) { return !m.bddAnd(a, b); }
    F bxnor(F a, F b) { return !m.bddXor(a, b); }
    void ref(F f) { m.ref(f); }
    void deref(F f) { m.deref(f); }
    std::size_t nodes(F f) { return m.dagSize(f); }

    // Fraction of satisfying assignments, bottom-up over the regular nodes. Each
    // node keeps the fractions of itself and of its complement, both sums of
    // positive terms, so that tiny counts under a complement edge survive.
    double satcount(F f, int numVars) {
        std::unordered_map<std::uint32_t, std::pair<double, double>> density{{m.one().bits(), {1.0, 0.0}}};
        std::vector<F> stack{f.regular()};
        const auto value = [&](F e, bool negate) {
            const auto& d = density.at(e.regular().bits());
            return e.isComplement() != negate ? d.second : d.first;
        };
        while (!stack.empty()) {
            const F n = stack.back();
            if (density.count(n.bits())) {
                stack.pop_back();
                continue;
            }
            const F t = m.thenChild(n);
            const F e = m.elseChild(n);
            if (!density.count(t.regular().bits())) {
                stack.push_back(t.regular());
            } else if (!density.count(e.regular().bits())) {
                stack.push_back(e.regular());
            } else {
                density[n.bits()] = {0.5 * (value(t, false) + value(e, false)), 0.5 * (value(t, true) + value(e, true))};
                stack.pop_back();
            }
        }
        double count = value(f, false);
        for (int i = 0; i < numVars; ++i) {
            count *= 2.0;
        }
        return count;
    }
};

}  // namespace

int runOurs(const std::string& workload, int size) {
    Ours b;
    return bddbench::runAndReport(b, "ours", workload, size);
}
