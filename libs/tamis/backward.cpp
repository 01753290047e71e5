// Backward-subsumption queue with hidden and covered literal addition: each
// queued clause is extended by hidden and covered literals, which may show it
// to be a hidden tautology or hidden blocked, and then subsumes or strengthens
// the stored clauses it can.
#include "internal.hpp"

namespace tamis {

static int least_occurring_lit_except(const Clause *k, int except)
{
    int res = 0;
    for (int i = 0; i < k->size; i++) {
        const int lit = k->nodes[i].lit;
        if (lit == except) continue;
        if (!res || occurrences(lit) < occurrences(res)) res = lit;
    }
    assert(res);
    return res;
}

static void backward_strengthen(Clause *d, int t)
{
    assert(!lits.count);
    for (int i = 0; i < d->size; i++)
        if (d->nodes[i].lit != t) push_literal(d->nodes[i].lit);
    add_unless_trivial();
    delete_clause(d);
    stats.bw_strengthened++;
}

static void unmark_stack()
{
    for (int i = 0; i < stack.count; i++) unmark_lit(stack.data[i]);
}

static void push_marked(int lit)
{
    push(stack, lit);
    mark_lit(lit);
}

// Hidden literal addition for the stacked literal h of the extended clause E
// (the marked stack). Returns true when a clause inside E was found.
static bool hidden_literal_addition(const Clause *k, int h)
{
    if (occurrences(h) > opts.hteoccs) return false;
    for (Node *p = lit2occ(h)->first; p; p = p->next) {
        const Clause *d = p->clause;
        if (d == k || d->size > opts.htesize) continue;
        int others = 0, t = 0;
        for (int i = 0; others < 2 && i < d->size; i++) {
            const int lit = d->nodes[i].lit;
            if (lit == h || marked(lit)) continue;
            others++;
            t = lit;
        }
        if (others >= 2) continue;
        if (!others) return true;
        if (marked(-t)) continue;
        if (in_outer_block(t)) continue;
        stats.hidden_added++;
        for (int i = 0; i < d->size; i++) {
            const int lit = d->nodes[i].lit;
            if (lit == t) continue;
            Var *v = lit2var(lit);
            if (!v->hidden) {
                v->hidden = 1;
                push(hidden_vars, abs(lit));
            }
        }
        push_marked(-t);
    }
    return false;
}

// Covered literal addition for the existential stacked literal h: the
// literals that every clause with -h shares are added to E. Returns true when
// E became tautological.
static bool covered_literal_addition(int h)
{
    const int count = occurrences(-h);
    if (count < 1 || count > opts.hteoccs) return false;
    aux.count = 0;
    bool first = true;
    for (Node *p = lit2occ(-h)->first; p && (first || aux.count); p = p->next) {
        const Clause *d = p->clause;
        if (first) {
            for (int i = 0; i < d->size; i++) {
                const int x = d->nodes[i].lit;
                if (x == -h || marked(x)) continue;
                if (order_of(x) > order_of(h) || in_outer_block(x)) continue;
                submark_lit(x);
                push(aux, x);
            }
            first = false;
            continue;
        }
        // Candidates met in d are flagged by a submark of INT_MIN.
        for (int i = 0; i < d->size; i++) {
            Var *v = lit2var(d->nodes[i].lit);
            if (v->submark == d->nodes[i].lit) v->submark = INT_MIN;
        }
        int j = 0;
        for (int i = 0; i < aux.count; i++) {
            const int x = aux.data[i];
            Var *v = lit2var(x);
            if (v->submark == INT_MIN) {
                v->submark = x;
                aux.data[j++] = x;
            } else {
                unsubmark_lit(x);
            }
        }
        aux.count = j;
    }
    bool tautology = false;
    while (aux.count) {
        const int x = pop(aux);
        unsubmark_lit(x);
        if (tautology) continue;
        stats.covered_added++;
        if (marked(-x)) {
            push(stack, x);
            tautology = true;
        } else {
            push_marked(x);
        }
    }
    return tautology;
}

// Hidden blocked clause and asymmetric blocked literal tests on E; returns
// true when K was deleted or replaced.
//
// A blocked universal literal is removed only when it is one of K's own
// literals and E holds no covered literal: E without that literal then still
// follows from K and the other clauses. A covered literal makes E merely
// satisfiability-equivalent to K, and dropping a literal from such an E (or
// dropping one of the added literals themselves) can turn a false formula
// into a true one.
static bool hidden_blocked(Clause *k, bool covered)
{
    const bool exist_on = opts.hbce && opts.bce;
    const bool univ_on = opts.hble && opts.ble;
    int d = 0;
    bool b = false;
    for (int i = 0; !b && i < stack.count; i++) {
        const int h = stack.data[i];
        if (existential(h) ? !exist_on : !univ_on) continue;
        if (in_outer_block(h)) continue;
        if (occurrences(-h) > opts.blkmax1occs) continue;
        if (universal(h) && (d || covered || i >= k->size)) continue;
        if (!block_clause_aux(h)) continue;
        if (universal(h)) {
            if (!lit2var(h)->hidden) {
                d = h;
                stats.abl++;
            }
        } else {
            b = true;
            stats.hbce++;
        }
    }
    unmark_stack();
    bool deleted = false;
    if (b) {
        delete_clause(k);
        deleted = true;
    } else if (d) {
        assert(!lits.count);
        for (int i = stack.count - 1; i >= 0; i--)
            if (stack.data[i] != d) push_literal(stack.data[i]);
        add_clause();
        delete_clause(k);
        deleted = true;
    }
    return deleted;
}

// Walks the literals of d against the submarked clause k; returns the number
// of k's literals met, and in *clash the one literal of d whose complement is
// in k (when allow_clash), or -1 when the test failed.
static int match_against(const Clause *d, const Clause *k, bool allow_clash, int *clash)
{
    int slack = d->size - k->size;
    int matched = 0;
    *clash = 0;
    for (int i = 0; i < d->size; i++) {
        const int lit = d->nodes[i].lit;
        const int s = lit2var(lit)->submark;
        if (s == lit) {
            matched++;
        } else if (s == -lit) {
            if (!allow_clash || *clash) return -1;
            *clash = lit;
            matched++;
        } else if (slack-- == 0) {
            return -1;
        }
    }
    return matched;
}

static void submark_clause(const Clause *k)
{
    for (int i = 0; i < k->size; i++) submark_lit(k->nodes[i].lit);
}

static void unsubmark_clause(const Clause *k)
{
    for (int i = 0; i < k->size; i++) unsubmark_lit(k->nodes[i].lit);
}

static void add_bwsig(const Clause *k)
{
    for (int i = 0; i < k->size; i++) bwsigs[abs(k->nodes[i].lit)] |= k->sig;
}

// Backward subsumption and self-subsuming strengthening with K.
static void backward(Clause *k)
{
    const int g = least_occurring_lit_except(k, 0);
    if (occurrences(g) > opts.bwmaxoccs) return;
    uint64_t filter = ~0ull;
    for (int i = 0; i < k->size; i++) filter &= bwsigs[abs(k->nodes[i].lit)];
    stats.bw1_lookups++;
    if (k->sig & ~filter) {
        stats.bw1_hits++;
        add_bwsig(k);
        return;
    }
    submark_clause(k);
    for (Node *p = lit2occ(g)->first, *next; p; p = next) {
        next = p->next;
        Clause *d = p->clause;
        if (d == k || d->size > opts.bwmax2size || d->size <= k->size) continue;
        if (k->sig & ~d->sig) {
            stats.bw1_hits++;
            continue;
        }
        int clash;
        if (match_against(d, k, false, &clash) == k->size) {
            delete_clause(d);
            stats.bw_subsumed++;
        }
    }
    const int lists[2] = {g, least_occurring_lit_except(k, g)};
    bool replaced = false;
    for (int l = 0; !replaced && l < 2; l++) {
        if (occurrences(lists[l]) > opts.bwmaxoccs) break;
        for (Node *p = lit2occ(lists[l])->first, *next; !replaced && p; p = next) {
            next = p->next;
            Clause *d = p->clause;
            if (d == k || d->size > opts.bwmax2size || d->size < k->size) continue;
            stats.bw2_lookups++;
            if (k->sig & ~d->sig) {
                stats.bw2_hits++;
                continue;
            }
            int t;
            if (match_against(d, k, true, &t) != k->size || !t) continue;
            if (d->size == k->size) {
                backward_strengthen(d, t);
                unsubmark_clause(k);
                backward_strengthen(k, -t);
                replaced = true;
            } else {
                backward_strengthen(d, t);
            }
        }
    }
    if (!replaced) {
        unsubmark_clause(k);
        add_bwsig(k);
    }
}

void flush_queue(bool report)
{
    const double start = seconds();
    while (queue && !empty_clause) {
        Clause *k = queue;
        dequeue(k);
        bool found = false;
        bool deleted = false;
        if (opts.hte || opts.cce) {
            for (int i = 0; i < k->size; i++) push_marked(k->nodes[i].lit);
            bool covered = false;
            for (int j = 0; !found && j < stack.count; j++) {
                if (j + 1 > opts.htesteps) break;
                const int h = stack.data[j];
                if (in_outer_block(h)) continue;
                if (opts.hte && hidden_literal_addition(k, h)) found = true;
                if (!found && opts.cce && existential(h) && !in_outer_block(h)) {
                    const int before = stack.count;
                    if (covered_literal_addition(h)) found = true;
                    if (stack.count != before) covered = true;
                }
            }
            if (found) {
                stats.hidden_tautologies++;
                unmark_stack();
                delete_clause(k);
                deleted = true;
            } else if ((opts.hbce && opts.bce) || (opts.hble && opts.ble)) {
                deleted = hidden_blocked(k, covered);
            } else {
                unmark_stack();
            }
        }
        while (hidden_vars.count) vars[pop(hidden_vars)].hidden = 0;
        stack.count = 0;
        if (!deleted && k->size <= opts.bwmax1size) backward(k);
        flush_trail();
    }
    assert(empty_clause || !nqueue);
    const double elapsed = seconds() - start;
    stats.queue_time += elapsed;
    if (report) {
        msg("flushed backward subsumption queue in %.1f seconds", elapsed);
        log_pruned_scopes();
    }
}

}  // namespace tamis
