// The benchmark workloads, written once against a small backend interface so that
// both packages do exactly the same operations in the same order.
//
// Backend B provides: type F; F one(), zero(), var(int); F band(F, F), bor(F, F),
// bxor(F, F), bnand(F, F), bxnor(F, F) returning unreferenced results; ref(F),
// deref(F); double satcount(F, int numVars); std::size_t nodes(F).
#pragma once

#include <sys/resource.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace bddbench {

// acc := op(acc, g), keeping acc referenced.
template <class B, class Op>
void update(B& b, typename B::F& acc, typename B::F g, Op op) {
    const typename B::F r = op(b, acc, g);
    b.ref(r);
    b.deref(acc);
    acc = r;
}

template <class B>
void andInto(B& b, typename B::F& acc, typename B::F g) {
    update(b, acc, g, [](B& be, typename B::F x, typename B::F y) { return be.band(x, y); });
}

// n-queens: one queen per row, no two queens attacking each other; variable
// i*n+j is the square (i, j). Returns the referenced result.
template <class B>
typename B::F queens(B& b, int n) {
    using F = typename B::F;
    const auto X = [&](int i, int j) { return b.var(i * n + j); };
    F queen = b.one();
    b.ref(queen);
    for (int i = 0; i < n; ++i) {
        F row = b.zero();
        b.ref(row);
        for (int j = 0; j < n; ++j) {
            update(b, row, X(i, j), [](B& be, F x, F y) { return be.bor(x, y); });
        }
        andInto(b, queen, row);
        b.deref(row);
    }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            F cell = b.one();
            b.ref(cell);
            const auto forbid = [&](int k, int l) {
                const F t = b.bnand(X(i, j), X(k, l));
                b.ref(t);
                andInto(b, cell, t);
                b.deref(t);
            };
            for (int l = 0; l < n; ++l) {
                if (l != j) {
                    forbid(i, l);
                }
            }
            for (int k = 0; k < n; ++k) {
                if (k != i) {
                    forbid(k, j);
                }
            }
            for (int k = 0; k < n; ++k) {
                const int up = j + k - i;
                const int down = j + i - k;
                if (k != i && up >= 0 && up < n) {
                    forbid(k, up);
                }
                if (k != i && down >= 0 && down < n) {
                    forbid(k, down);
                }
            }
            andInto(b, queen, cell);
            b.deref(cell);
        }
    }
    return queen;
}

// a * b == c for w-bit a (variables 0..w-1), b (w..2w-1) and 2w-bit c
// (2w..4w-1), with the product from a shift-and-add array of ripple adders.
template <class B>
typename B::F multiplierEquals(B& b, int w) {
    using F = typename B::F;
    std::vector<F> acc(2 * w, b.zero());
    for (int i = 0; i < w; ++i) {
        F carry = b.zero();
        for (int j = 0; j + i < 2 * w; ++j) {
            const F pp = j < w ? b.band(b.var(j), b.var(w + i)) : b.zero();
            b.ref(pp);
            const F s1 = b.bxor(acc[i + j], pp);
            b.ref(s1);
            const F sum = b.bxor(s1, carry);
            b.ref(sum);
            const F c1 = b.band(acc[i + j], pp);
            b.ref(c1);
            const F c2 = b.band(s1, carry);
            b.ref(c2);
            const F c = b.bor(c1, c2);
            b.ref(c);
            for (F f : {pp, s1, c1, c2, carry, acc[i + j]}) {
                b.deref(f);
            }
            acc[i + j] = sum;
            carry = c;
        }
        b.deref(carry);
    }
    F eq = b.one();
    b.ref(eq);
    for (int k = 0; k < 2 * w; ++k) {
        const F bit = b.bxnor(acc[k], b.var(2 * w + k));
        b.ref(bit);
        andInto(b, eq, bit);
        b.deref(bit);
        b.deref(acc[k]);
    }
    return eq;
}

// The sum bits of a + b for w-bit words in the order a then b (carry chains
// span the whole order, so the BDDs grow as 2^w); returns their conjunction with
// XNORs against s (2w..3w), like the comparator above.
template <class B>
typename B::F adderEquals(B& b, int w) {
    using F = typename B::F;
    F carry = b.zero();
    F eq = b.one();
    b.ref(eq);
    for (int i = 0; i < w; ++i) {
        const F x = b.var(i);
        const F y = b.var(w + i);
        const F h = b.bxor(x, y);
        b.ref(h);
        const F s = b.bxor(h, carry);
        b.ref(s);
        const F bit = b.bxnor(s, b.var(2 * w + i));
        b.ref(bit);
        andInto(b, eq, bit);
        b.deref(bit);
        b.deref(s);
        const F g = b.band(x, y);
        b.ref(g);
        const F p = b.band(h, carry);
        b.ref(p);
        const F c = b.bor(g, p);
        b.ref(c);
        for (F f : {h, g, p, carry}) {
            b.deref(f);
        }
        carry = c;
    }
    const F top = b.bxnor(carry, b.var(3 * w));
    b.ref(top);
    andInto(b, eq, top);
    b.deref(top);
    b.deref(carry);
    return eq;
}

// Runs one workload, then prints one line: package, workload, size, CPU
// seconds, satisfying assignments, nodes of the result and peak resident memory.
// Returns a process exit status.
template <class B>
int runAndReport(B& b, const std::string& package, const std::string& workload, int size) {
    using F = typename B::F;
    int numVars = 0;
    const std::clock_t start = std::clock();
    F result;
    if (workload == "queens") {
        numVars = size * size;
        b.declareVars(numVars);
        result = queens(b, size);
    } else if (workload == "mult") {
        numVars = 4 * size;
        b.declareVars(numVars);
        result = multiplierEquals(b, size);
    } else if (workload == "adder") {
        numVars = 3 * size + 1;
        b.declareVars(numVars);
        result = adderEquals(b, size);
    } else {
        std::fprintf(stderr, "unknown workload %s\n", workload.c_str());
        return 1;
    }
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    const double solutions = b.satcount(result, numVars);
    const std::size_t nodes = b.nodes(result);
    b.deref(result);
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%-6s %-7s %3d %9.3f %14.0f %10zu %9ld\n", package.c_str(), workload.c_str(), size, seconds,
                solutions, nodes, static_cast<long>(usage.ru_maxrss / 1024));
    return 0;
}

}  // namespace bddbench
