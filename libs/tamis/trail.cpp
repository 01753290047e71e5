// Trail flushing: each assigned literal deletes the clauses it satisfies and
// replaces each clause that holds its complement by one without it; after the
// empty clause every other clause goes.
#include "internal.hpp"

namespace tamis {

// Each clause holding the complement of t is copied into the work area without that literal. The
// copy is added unless lookup_clause finds it already stored, in which case the work area is
// emptied; the original is then deleted. Clauses holding t are satisfied and deleted, with a unit
// clause of t deleted last.
void flush_trail()
{
    while (!empty_clause && next_on_trail < top_of_trail) {
        const int t = trail[next_on_trail++];
        for (Node *p = lit2occ(-t)->first, *next; p; p = next) {
            next = p->next;
            Clause *d = p->clause;
            assert(!lits.count);
            bool found = false;
            for (int i = 0; i < d->size; i++) {
                const int lit = d->nodes[i].lit;
                if (lit == -t)
                    found = true;
                else
                    push_literal(lit);
            }
            assert(found);
            (void)found;
            if (lookup_clause())
                lits.count = 0;
            else
                add_unless_trivial();
            delete_clause(d);
        }
        assert(!lit2occ(-t)->count);
        Clause *unit = nullptr;
        for (Node *p = lit2occ(t)->first, *next; p; p = next) {
            next = p->next;
            if (p->clause->size == 1) {
                unit = p->clause;
                continue;
            }
            delete_clause(p->clause);
        }
        if (unit) delete_clause(unit);
        assert(!lit2occ(t)->count);
    }
    // Once the empty clause exists, every other clause is deleted and counted as backward
    // subsumed, and each free variable, now without occurrences, retires as a zombie.
    if (empty_clause) {
        for (Clause *c = first_clause, *next; c; c = next) {
            next = c->next;
            if (c == empty_clause) continue;
            delete_clause(c);
            stats.bw_subsumed++;
        }
        for (int idx = 1; idx <= num_vars; idx++) {
            assert(null_occurrences(idx));
            if (vars[idx].tag == FREE) zombie(idx);
        }
    }
    // This also skips trail entries left unprocessed when the loop stopped at the empty clause.
    next_on_trail = top_of_trail;
}

}  // namespace tamis
