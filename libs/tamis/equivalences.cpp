// Equivalent literals: the strongly connected components of the binary
// implication graph, each literal replaced by the representative of its
// component.
#include "internal.hpp"

namespace tamis {

// The representative of a component is its first literal in this order.
static bool lit_precedes(int a, int b)
{
    // Orders literals by scope order, then by variable index, then positive before negative, so a
    // component's representative is its outermost, lowest-numbered literal. For example, with 3
    // and -3 in the same scope, 3 precedes -3.
    const int oa = order_of(a), ob = order_of(b);
    if (oa != ob) return oa < ob;
    if (abs(a) != abs(b)) return abs(a) < abs(b);
    return a > 0 && b < 0;
}

// Calls f on each literal y for which a binary clause (-x ∨ y) exists, which is the implication x
// → y. Clauses of other sizes in the occurrence list of -x are skipped.
template <class F> static void for_each_successor(int x, F f)
{
    for (Node *p = lit2occ(-x)->first; p; p = p->next) {
        const Clause *d = p->clause;
        if (d->size != 2) continue;
        f(d->nodes[0].lit == -x ? d->nodes[1].lit : d->nodes[0].lit);
    }
}

// Builds the clause in lits with each literal replaced by its representative. If nothing changed,
// lits is cleared and 0 is returned, so the clause stays. Otherwise the rewritten clause goes to
// add_unless_trivial and 1 is returned, so the caller deletes the original.
static int subst_clause(Clause *d)
{
    assert(!lits.count);
    bool changed = false;
    for (int i = 0; i < d->size; i++) {
        const int lit = d->nodes[i].lit;
        int r = repr[lit];
        assert(r);
        // In partial-assignment mode a representative in the outer block is not used, and the
        // literal keeps its own value, as in subst.
        if (opts.partial_assignment && in_outer_block(r)) r = lit;
        if (r != lit) changed = true;
        push_literal(r);
    }
    if (!changed) {
        lits.count = 0;
        return 0;
    }
    add_unless_trivial();
    return 1;
}

static void subst()
{
    for (int j = 1; j <= num_vars; j++) {
        const int r = repr[j];
        // A zero repr means the variable was not visited, since eqres only roots FREE variables.
        if (!r || r == j) continue;
        if (opts.partial_assignment && in_outer_block(r)) continue;
        assert(vars[j].tag == FREE);
        tag_var(vars + j, SUBSTITUTED);
        remaining--;
        stats.substituted++;
    }
    substituting = 1;
    Clause *last = last_clause;
    // next is read before delete_clause unlinks c. The walk ends after the clause that was last
    // when it began.
    for (Clause *c = first_clause, *next; c && !empty_clause; c = next) {
        next = c->next;
        const bool done = c == last;
        if (subst_clause(c)) delete_clause(c);
        if (done) break;
    }
    substituting = 0;
    flush_trail();
}

int eqres(bool report)
{
    // Runs only if binary clauses were added since the last run; otherwise nothing is done and 0
    // is returned.
    if (!opts.eq || added_binary_clauses == last_added_binary_clauses) return 0;
    last_added_binary_clauses = added_binary_clauses;
    assert(!empty_clause);
    assert(trail_flushed());
    assert(!nqueue);
    const double start = seconds();
    stats.eq_runs++;
    int count = 0;
    int visits = 0;
    assert(!lits.count && !stack.count);
    for (int pass = 0; pass < 2 && !empty_clause; pass++) {
        for (int k = 1; k <= num_vars && !empty_clause; k++) {
            // Pass 0 roots the negative literals, pass 1 the positive ones. With num_vars = 3, the
            // roots are -3, -2, -1, then 1, 2, 3.
            const int r = pass == 0 ? -(num_vars + 1 - k) : k;
            if (vars[abs(r)].tag != FREE || dfsi[r]) continue;
            push(lits, r);
            // Iterative Tarjan search. A nonzero entry in lits is a literal to visit. A 0 followed
            // by x means every successor of x pushed above that marker is finished, so x's lowlink
            // can be computed.
            while (lits.count) {
                int x = pop(lits);
                if (x) {
                    // A literal can be pushed more than once before it is visited; the later
                    // copies are skipped here.
                    if (dfsi[x]) continue;
                    push(stack, x);
                    push(lits, x);
                    push(lits, 0);
                    assert(visits < INT_MAX - 1);
                    dfsi[x] = mindfsi[x] = ++visits;
                    for_each_successor(x, [](int y) {
                        if (!dfsi[y]) push(lits, y);
                    });
                    continue;
                }
                x = pop(lits);
                int m = mindfsi[x];
                for_each_successor(x, [&m](int y) {
                    if (mindfsi[y] < m) m = mindfsi[y];
                });
                // Finished components have mindfsi INT_MAX, so they never lower m.
                mindfsi[x] = m;
                if (m < dfsi[x]) continue;
                int bottom = stack.count - 1;
                while (stack.data[bottom] != x) bottom--;
                // h ends as the last universal of the component in lit_precedes order, and p as
                // the first literal, which is the representative.
                int h = 0, p = 0;
                for (int i = bottom; i < stack.count; i++) {
                    const int y = stack.data[i];
                    if (universal(y) && (!h || lit_precedes(h, y))) h = y;
                    if (!p || lit_precedes(y, p)) p = y;
                }
                if (!empty_clause) {
                    for (int i = bottom; i < stack.count; i++) {
                        const int y = stack.data[i];
                        repr[y] = p;
                        mindfsi[y] = INT_MAX;
                        // The empty clause is added if a literal shares a component with its
                        // complement, or if the component has a universal h and another literal at
                        // the same or an outer order.
                        if ((h && h != y && order_of(h) >= order_of(y)) || y == -p) add_empty_clause();
                        // Each equivalence also shows up in the mirrored component of the
                        // complements, so count is even and reported as count / 2.
                        if (y != p) count++;
                        if (empty_clause) break;
                    }
                }
                stack.count = bottom;
            }
            if (empty_clause) {
                stack.count = 0;
                lits.count = 0;
            }
        }
    }
    assert(empty_clause || !(count & 1));
    if (!empty_clause && count > 0) subst();
    // Clears all three literal tables, so the next run starts from zero marks.
    for (int lit = -num_vars; lit <= num_vars; lit++) dfsi[lit] = mindfsi[lit] = repr[lit] = 0;
    const double elapsed = seconds() - start;
    stats.eq_time += elapsed;
    if (report || opts.verbose > 1) {
        msg("found %d equivalent variables in round %d in %.1f seconds", count / 2, stats.eq_runs, elapsed);
        log_pruned_scopes();
    }
    if (empty_clause) flush_trail();
    assert(!lits.count && !stack.count);
    return count;
}

}  // namespace tamis
