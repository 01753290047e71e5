// Clause splitting: a clause longer than `split` becomes a chain of shorter
// clauses linked by fresh existential variables of the innermost block.
#include "internal.hpp"

namespace tamis {

// Cuts every clause longer than opts.split into a chain of clauses of at most that length, linked
// by fresh existential variables. A first pass counts pieces and variables so that enlarge_vars
// runs once, before any clause is built. The second pass adds the pieces and deletes the original,
// then the trail and, unless the empty clause arose, the queue are flushed.
void split()
{
    if (!first_clause) return;
    const double start = seconds();
    const int limit = opts.split;
    int long_clauses = 0, new_vars = 0, pieces = 0, largest = 0;
    for (Clause *c = first_clause; c; c = c->next) {
        if (c->size > largest) largest = c->size;
        if (c->size <= limit) continue;
        int rest = c->size - (limit - 1);
        int middle = 0;
        // Limit 4, size 7: rest 4 needs one middle piece, giving x1, x2 and pieces (l1 l2 l3 -x1)
        // (x1 l4 l5 -x2) (x2 l6 l7).
        while (rest > limit - 1) {
            rest -= limit - 2;
            middle++;
        }
        long_clauses++;
        new_vars += middle + 1;
        pieces += middle + 2;
    }
    if (!long_clauses) {
        msg("largest clause size is %d so no need to split any clause", largest);
        return;
    }
    msg("splitting %d clauses using %d variables into %d clauses", long_clauses, new_vars, pieces);
    const int base = num_vars;
    enlarge_vars(base + new_vars);
    // Fresh variables join the innermost existential block, made anew when the innermost is
    // universal.
    for (int i = 1; i <= new_vars; i++) add_var(innermost_existential_scope(), base + i);
    int next_var = base + 1;
    for (Clause *c = first_clause, *next; c; c = next) {
        next = c->next;
        if (c->size <= limit) continue;
        int i = 0;
        assert(!lits.count);
        while (i < limit - 1) push_literal(c->nodes[i++].lit);
        push_literal(-next_var);
        int ok = !trivial_clause();
        assert(ok);
        add_clause();
        while (c->size - i > limit - 1) {
            push_literal(next_var++);
            for (int j = 0; j < limit - 2; j++) push_literal(c->nodes[i++].lit);
            push_literal(-next_var);
            ok = !trivial_clause();
            assert(ok);
            add_clause();
        }
        push_literal(next_var++);
        while (i < c->size) push_literal(c->nodes[i++].lit);
        ok = !trivial_clause();
        assert(ok);
        (void)ok;
        add_clause();
        if (next == nullptr) next = c->next;
        delete_clause(c);
    }
    assert(next_var == base + new_vars + 1);
    flush_trail();
    if (!empty_clause) flush_queue(false);
    stats.split_time += seconds() - start;
}

}  // namespace tamis
