// Blocked clauses, blocked literals and variable elimination. The blocked
// clause test itself, block_clause_aux, is inline in internal.hpp, since the
// backward-subsumption queue uses it too.
#include "internal.hpp"

namespace tamis {

static void mark_clause(const Clause *k)
{
    for (int i = 0; i < k->size; i++) mark_lit(k->nodes[i].lit);
}

static void unmark_clause(const Clause *k)
{
    for (int i = 0; i < k->size; i++) lit2var(k->nodes[i].lit)->mark = 0;
}

// Literals of the outer block, literals whose kind of blocking is disabled, and literals with too
// many occurrences are skipped. The next node is saved first because add_clause and delete_clause
// change occurrence lists. The scan stops as soon as an assignment is pending on the trail. A
// blocked universal literal is removed by adding the clause without it and deleting the old one; a
// blocked existential clause is just deleted.
static void block_clauses(int lit)
{
    if (in_outer_block(lit)) return;
    if (existential(lit) ? !opts.bce : !opts.ble) return;
    if (occurrences(lit) > opts.blkmax2occs) return;
    for (Node *p = lit2occ(lit)->first, *next; p && trail_flushed(); p = next) {
        next = p->next;
        Clause *k = p->clause;
        if (k->size > opts.blkmax1size || occurrences(-lit) > opts.blkmax1occs) continue;
        mark_clause(k);
        // block_clause_aux reads the marks that mark_clause has just set on k.
        const int blocked = block_clause_aux(lit);
        unmark_clause(k);
        if (!blocked) continue;
        if (universal(lit)) {
            assert(!lits.count);
            for (int i = 0; i < k->size; i++)
                if (k->nodes[i].lit != lit) push_literal(k->nodes[i].lit);
            add_clause();
            stats.blocked_lits++;
        } else {
            stats.blocked_clauses++;
        }
        delete_clause(k);
    }
}

// Adds every resolvent of a clause with idx and a clause with -idx, leaving out both literals of
// idx; duplicates and tautologies are not stored. The old clauses are then deleted by always
// taking the current first entry, since deletion rewrites the lists.
static void resolve_away(int idx)
{
    for (Node *p = lit2occ(idx)->first; p; p = p->next) {
        const Clause *k = p->clause;
        for (Node *q = lit2occ(-idx)->first; q; q = q->next) {
            const Clause *d = q->clause;
            assert(!lits.count);
            for (int i = 0; i < k->size; i++)
                if (abs(k->nodes[i].lit) != idx) push_literal(k->nodes[i].lit);
            for (int i = 0; i < d->size; i++)
                if (abs(d->nodes[i].lit) != idx) push_literal(d->nodes[i].lit);
            if (lookup_clause())
                lits.count = 0;
            else
                add_unless_trivial();
        }
    }
    while (lit2occ(idx)->first) delete_clause(lit2occ(idx)->first->clause);
    while (lit2occ(-idx)->first) delete_clause(lit2occ(-idx)->first->clause);
    tag_var(vars + idx, ELIMINATED);
    remaining--;
    stats.eliminated++;
}

// Counts the resolvents to be added and eliminates only when the count stays within limit. elimidx
// stops update_score from rescheduling idx meanwhile. Because k is marked, marked(-y) finds a
// literal of d whose complement is in k, which makes the resolvent a tautology. A literal of d of
// higher order than idx blocks elimination unless such a clash exists, and a clash next to such a
// literal is accepted only when strict is off.
static void try_to_resolve_away(int idx, int limit)
{
    assert(limit < INT_MAX - 1);
    assert(!elimidx);
    elimidx = idx;
    if (!opts.ve) {
        elimidx = 0;
        return;
    }
    const int level = order_of(idx);
    int n = 0;
    bool nonstrict = false;
    bool assigned = false;
    bool stop = false;
    for (Node *p = lit2occ(idx)->first; !stop && p && n <= limit; p = p->next) {
        const Clause *k = p->clause;
        if (k->size > opts.elimsize) {
            n = TOO_MANY;
            break;
        }
        mark_clause(k);
        for (Node *q = lit2occ(-idx)->first; q && n <= limit && trail_flushed(); q = q->next) {
            const Clause *d = q->clause;
            if (d->size > opts.elimsize) {
                n = TOO_MANY;
                stop = true;
                break;
            }
            bool inner = false;
            int clash = 0;
            for (int i = 0; i < d->size; i++) {
                const int y = d->nodes[i].lit;
                if (y == -idx) continue;
                if (order_of(y) > level) inner = true;
                if (!clash && order_of(y) <= level && marked(-y)) clash = y;
            }
            if (clash) {
                if (inner) {
                    if (opts.strict) {
                        n = IMPOSSIBLE;
                        stop = true;
                        break;
                    }
                    nonstrict = true;
                }
                continue;
            }
            if (inner) {
                n = IMPOSSIBLE;
                stop = true;
                break;
            }
            n++;
            // Example: (idx a) and (-idx a) give a unit a, so no elimination takes place this
            // time.
            if (k->size == 2 && d->size == 2) {
                const int a = k->nodes[0].lit == idx ? k->nodes[1].lit : k->nodes[0].lit;
                const int b = d->nodes[0].lit == -idx ? d->nodes[1].lit : d->nodes[0].lit;
                if (a == b) {
                    // (idx a) and (-idx a) imply a. A universal a cannot be
                    // made true: the resolvent reduces to the empty clause.
                    if (universal(a)) {
                        add_empty_clause();
                    } else {
                        stats.units++;
                        assign(a);
                    }
                    assigned = true;
                }
            }
        }
        unmark_clause(k);
    }
    // After an assignment, idx is left for a later round, since the clauses changed.
    if (!assigned && n <= limit) {
        if (nonstrict) stats.nonstrict++;
        resolve_away(idx);
    }
    elimidx = 0;
}

// Pops scheduled variables until the schedule is empty and equivalence reasoning yields nothing
// new, or an empty clause appears. Variables that are no longer free or belong to the outer block
// are skipped, and variables without occurrences go to zombie. Universals only get blocked literal
// removal, while existentials get blocked clause removal and then elimination.
void elim()
{
    const double start = seconds();
    assert(trail_flushed());
    assert(!nqueue);
    for (;;) {
        if (!size_schedule) {
            if (eqres(false)) {
                flush_trail();
                if (empty_clause) break;
                flush_queue(false);
            }
            if (empty_clause || !size_schedule) break;
        }
        const int idx = pop_schedule();
        if (vars[idx].tag != FREE || in_outer_block(idx)) continue;
        if (null_occurrences(idx)) {
            zombie(idx);
            continue;
        }
        if (universal(idx)) {
            if (opts.ble) {
                block_clauses(idx);
                if (trail_flushed()) block_clauses(-idx);
            }
        } else {
            assert(!vars[idx].value && !elimidx);
            block_clauses(idx);
            if (trail_flushed()) block_clauses(-idx);
            const int occs = occurrences(idx) + occurrences(-idx);
            if (trail_flushed() && occs <= opts.elimoccs) {
                // Example: 3 + 2 occurrences with excess 0 give limit 5, so at most five
                // resolvents may replace five clauses. The clamp keeps limit within the bound that
                // try_to_resolve_away asserts, and a limit of -1 never eliminates.
                long long limit = static_cast<long long>(occs) + opts.excess;
                if (limit > INT_MAX - 2) limit = INT_MAX - 2;
                if (limit < -1) limit = -1;
                try_to_resolve_away(idx, static_cast<int>(limit));
            }
        }
        // Blocked literals of universal variables add clauses too, and the
        // next round may start with equivalence reasoning, which needs a
        // flushed trail and an empty queue.
        flush_trail();
        if (!empty_clause) flush_queue(false);
        if (empty_clause) break;
    }
    const double elapsed = seconds() - start;
    stats.elim_time += elapsed;
    msg("elimination took %.1f seconds", elapsed);
}

}  // namespace tamis
