// Universal expansion: the universal whose expansion adds the fewest clauses,
// within `axcess`, goes; the clauses and the inner existentials that depend on
// it are copied. `guess` adds expansions drawn at random.
#include "internal.hpp"

namespace tamis {

static void recompute_blocks()
{
    for (Scope *s = first_scope; s; s = s->inner) s->merged_order = s->order;
    for (Scope *p = first_scope; p;) {
        Scope *q = p;
        for (Scope *r = p->inner; r && (empty_scope(r) || r->type == p->type); r = r->inner) q = r;
        for (Scope *s = p; s != q; s = s->inner) s->merged_order = q->order;
        p = q->inner;
    }
}

static void unmark_expansion_stack()
{
    for (int i = 0; i < stack.count; i++) vars[stack.data[i]].mark = 0;
}

static int expand_cost_trav(int pivot, int limit)
{
    assert(universal(pivot));
    assert(!stack.count);
    int cost = -(occurrences(pivot) + occurrences(-pivot));
    push(stack, pivot);
    vars[pivot].mark = pivot;
    expmark++;
    assert(expmark > 0);
    const Scope *pivot_scope = vars[pivot].scope;
    const int c = pivot_scope->merged_order;
    if (!opts.exp_mini)
        for (const Scope *s = pivot_scope->inner; s; s = s->inner)
            if (s->type < 0) return IMPOSSIBLE;
    for (int i = 0; i < stack.count; i++) {
        const int v = stack.data[i];
        for (int sign = 1; sign >= -1; sign -= 2) {
            for (Node *p = lit2occ(sign * v)->first; p; p = p->next) {
                Clause *d = p->clause;
                if (d->mark == expmark) continue;
                d->mark = expmark;
                if (++cost > limit) return IMPOSSIBLE;
                for (int k = 0; k < d->size; k++) {
                    const int w = abs(d->nodes[k].lit);
                    if (vars[w].mark || vars[w].scope->merged_order <= c) continue;
                    if (vars[w].scope->type < 0) return IMPOSSIBLE;
                    push(stack, w);
                    vars[w].mark = w;
                }
            }
        }
    }
    return cost;
}

// The cheapest universal expansion within `axcess`: its pivot, or 0.
int try_expand(int *best_cost)
{
    const double start = seconds();
    recompute_blocks();
    const int lim = opts.axcess == INT_MAX ? INT_MAX : opts.axcess + 1;
    int best = lim, pivot = 0;
    for (Scope *s = last_scope; s; s = s->outer) {
        if (s->type > 0) continue;
        for (int v = s->first; v; v = vars[v].next) {
            if (vars[v].tag != FREE || in_outer_block(v)) continue;
            const int c = expand_cost_trav(v, best);
            unmark_expansion_stack();
            stack.count = 0;
            if (c < best) {
                pivot = v;
                best = c;
            }
        }
    }
    const double elapsed = seconds() - start;
    stats.exp_time += elapsed;
    if (best > opts.axcess) return 0;
    msg("found minimial expansion cost of %d in %.1f seconds", best, elapsed);
    *best_cost = best;
    return pivot;
}

void expand(int pivot, int best)
{
    const double start = seconds();
    assert(vars[pivot].tag == FREE);
    const int cost = expand_cost_trav(pivot, best + 1);
    assert(cost == best);
    (void)cost;
    assert(stack.data[0] == pivot);
    const int k = stack.count - 1;
    const int base = num_vars;
    for (int i = 1; i <= k; i++) {
        Var *w = vars + stack.data[i];
        assert(!w->expcopy);
        w->expcopy = base + i;
    }
    unmark_expansion_stack();
    stack.count = 0;  // the copied variables stay readable in stack.data
    Clause *last = last_clause;
    if (k > 0) {
        enlarge_vars(base + k);
        for (int i = 1; i <= k; i++) add_var(innermost_existential_scope(), base + i);
    }
    for (Clause *c = first_clause, *next; c && !empty_clause; c = next) {
        next = c->next;
        const bool done = c == last;
        if (c->mark == expmark && !clause_contains(c, -pivot)) {
            assert(!lits.count);
            for (int i = 0; i < c->size; i++) {
                const int lit = c->nodes[i].lit;
                if (lit == pivot) continue;
                const int copy = vars[abs(lit)].expcopy;
                push_literal(copy ? (lit < 0 ? -copy : copy) : lit);
            }
            add_unless_trivial();
        }
        if (done) break;
    }
    for (int i = 1; i <= k; i++) vars[stack.data[i]].expcopy = 0;
    stats.expanded++;
    tag_var(vars + pivot, EXPANDED);
    remaining--;
    assign(pivot);
    for (int i = 1; i <= k; i++)
        if (null_occurrences(base + i)) zombie(base + i);
    stats.exp_time += seconds() - start;
}

// `guess` more expansions after each chosen one, of universals drawn at
// random from the innermost universal block that still has free variables,
// each within the cost limit. Expansion keeps the formula equivalent, so a
// guess can only cost time and space, never the verdict. Library jobs leave
// it off; the draw is seeded per job so runs repeat.
uint64_t guess_state;

// Propagates the units and subsumptions an expansion left behind.
void settle_after_expansion()
{
    flush_trail();
    if (!empty_clause) flush_queue(false);
    flush_trail();
}

void guess_expansions()
{
    for (int g = 0; g < opts.guess; g++) {
        settle_after_expansion();
        if (empty_clause) return;
        recompute_blocks();
        const Scope *block = nullptr;
        int candidates = 0;
        for (const Scope *s = last_scope; s && !candidates; s = s->outer) {
            if (s->type > 0) continue;
            for (int v = s->first; v; v = vars[v].next)
                if (vars[v].tag == FREE && !in_outer_block(v)) candidates++;
            if (candidates) block = s;
        }
        if (!block) return;
        guess_state = guess_state * 6364136223846793005ULL + 1442695040888963407ULL;
        int pick = static_cast<int>((guess_state >> 33) % static_cast<uint64_t>(candidates));
        int pivot = 0;
        for (int v = block->first; v && !pivot; v = vars[v].next)
            if (vars[v].tag == FREE && !in_outer_block(v) && pick-- == 0) pivot = v;
        const int limit = opts.axcess == INT_MAX ? INT_MAX : opts.axcess + 1;
        const int cost = expand_cost_trav(pivot, limit);
        unmark_expansion_stack();
        stack.count = 0;
        if (cost == IMPOSSIBLE || cost > opts.axcess) return;
        msg("guessed expansion of %d at cost %d", pivot, cost);
        expand(pivot, cost);
    }
}

}  // namespace tamis
