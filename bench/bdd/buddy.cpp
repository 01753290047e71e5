// Backend over BuDDy's C interface, with the same manual references as ours.
#include <bdd.h>
// The header maps these names onto its C++ class layer; the kernel's C
// functions are what we want.
#undef bdd_init
#undef bdd_ithvar

#include "workload.hpp"

namespace {

struct Buddy {
    using F = BDD;

    Buddy() {
        // Start small and double like ours; the cache follows the node table.
        bdd_init(100000, 25000);
        bdd_setcacheratio(4);
        bdd_setmaxincrease(1 << 24);
        bdd_gbc_hook(nullptr);
    }
    ~Buddy() { bdd_done(); }
    void declareVars(int n) { bdd_setvarnum(n); }
    F one() { return 1; }  // the kernel's constant nodes: 0 false, 1 true
    F zero() { return 0; }
    F var(int i) { return bdd_ithvar(i); }
    F band(F a, F b) { return bdd_apply(a, b, bddop_and); }
    F bor(F a, F b) { return bdd_apply(a, b, bddop_or); }
    F bxor(F a, F b) { return bdd_apply(a, b, bddop_xor); }
    F bnand(F a, F b) { return bdd_apply(a, b, bddop_nand); }
    F bxnor(F a, F b) { return bdd_apply(a, b, bddop_biimp); }
    void ref(F f) { bdd_addref(f); }
    void deref(F f) { bdd_delref(f); }
    std::size_t nodes(F f) { return static_cast<std::size_t>(bdd_nodecount(f)); }
    double satcount(F f, int) { return bdd_satcount(f); }
};

}  // namespace

int runBuddy(const std::string& workload, int size) {
    Buddy b;
    return bddbench::runAndReport(b, "buddy", workload, size);
}
