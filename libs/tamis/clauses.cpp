// Clause store: a new clause is dropped when it is tautological, satisfied,
// already stored or forward subsumed, and otherwise strengthened by stored
// clauses and universally reduced before it is stored; storing and deleting
// keep the occurrence lists, the watch lists, the backward-subsumption queue
// and the elimination schedule up to date.
#include "internal.hpp"

namespace tamis {

// Recomputes the score as the total number of occurrences of both polarities. A variable outside
// the schedule (pos < 0) is pushed back unless it is assigned or is the one being eliminated, so a
// changed count makes it a candidate again. A lower score may leave one polarity with no
// occurrences, which triggers the pure rule (never once the empty clause exists). After that, up
// or down moves the variable by the direction of the change.
static void update_score(int idx)
{
    Var *v = vars + idx;
    const int old_score = v->score;
    const int new_score = v->occs[0].count + v->occs[1].count;
    v->score = new_score;
    if (v->pos < 0) {
        if (v->value) return;
        if (idx != elimidx) {
            push_schedule(idx);
            stats.pushed++;
        }
    }
    if (new_score < old_score) {
        if (!empty_clause) {
            if (v->occs[0].count && !v->occs[1].count)
                pure_rule(idx);
            else if (!v->occs[0].count && v->occs[1].count)
                pure_rule(-idx);
        }
        if (v->pos >= 0) up(idx);
    } else if (new_score > old_score && v->pos >= 0) {
        down(idx);
    }
}

// The signature of the work clause is the OR of the signatures of its literals, repeated literals
// included.
static uint64_t sig_of_lits()
{
    uint64_t sig = 0;
    for (int i = 0; i < lits.count; i++) sig |= lit_sig(lits.data[i]);
    return sig;
}

// The lookup marks are per literal, so a literal set may hold both
// polarities of a variable. True when the literal was not marked before.
bool lookup_mark(int lit)
{
    Var *v = lit2var(lit);
    int &slot = lit > 0 ? v->lookup_pos : v->lookup_neg;
    if (slot) return false;
    slot = lit;
    return true;
}

// Compares against the literal itself, so a slot set by the other polarity never counts as a
// match.
static bool lookup_marked(int lit)
{
    const Var *v = lit2var(lit);
    return (lit > 0 ? v->lookup_pos : v->lookup_neg) == lit;
}

// Clears both polarity slots for each variable in `lits`; lookup_mark would refuse those literals
// on the next lookup otherwise.
void lookup_unmark_lits()
{
    for (int i = 0; i < lits.count; i++) {
        Var *v = lit2var(lits.data[i]);
        v->lookup_pos = v->lookup_neg = 0;
    }
}

// Finds a stored clause equal to `lits` as a set. Repeated literals are counted once, so {a, b, a}
// gives distinct 2 and matches a stored (a b). Only the occurrence list of the rarest literal is
// scanned, and a candidate must have the same signature and size before its literals are checked
// against the marks. An empty `lits` returns empty_clause, which may be null.
Clause *lookup_clause()
{
    stats.lookups++;
    if (!lits.count) return empty_clause;
    int distinct = 0;
    uint64_t sig = 0;
    int rarest = 0;
    for (int i = 0; i < lits.count; i++) {
        const int lit = lits.data[i];
        if (lookup_mark(lit)) {
            distinct++;
            sig |= lit_sig(lit);
        }
        if (!rarest || occurrences(lit) < occurrences(rarest)) rarest = lit;
    }
    Clause *res = nullptr;
    for (Node *p = lit2occ(rarest)->first; p && !res; p = p->next) {
        Clause *c = p->clause;
        if (c->sig != sig || c->size != distinct) continue;
        bool all = true;
        for (int i = 0; all && i < c->size; i++) all = lookup_marked(c->nodes[i].lit);
        if (all) res = c;
    }
    lookup_unmark_lits();
    return res;
}

// 1 when the clause in `lits` must not be stored; otherwise removes repeated
// and false literals from `lits`, keeping the order of the others.
int trivial_clause()
{
    if (empty_clause) return 1;
    int res = complementary_pair(lits.count, [](int i) { return lits.data[i]; });
    if (!res && lookup_clause()) res = 1;
    if (!res) {
        int j = 0;
        for (int i = 0; !res && i < lits.count; i++) {
            const int lit = lits.data[i];
            // A true literal makes the whole clause trivial, an unassigned one is kept once, and a
            // false one is dropped by not copying it.
            const int value = deref(lit);
            if (value > 0) {
                res = 1;
            } else if (value == 0) {
                Var *v = lit2var(lit);
                // A mark equal to the literal means it is a repeat already copied.
                if (v->mark == lit) continue;
                v->mark = lit;
                lits.data[j++] = lit;
            }
        }
        // Only the j kept literals were marked, so only they are cleared, even when the loop
        // stopped early on a true literal.
        for (int i = 0; i < j; i++) lit2var(lits.data[i])->mark = 0;
        if (!res) lits.count = j;
    }
    return res;
}

// The queue is a circular doubly linked list in which head is the next clause and tail the
// previous one. Linking c just before `queue` puts it at the end, so clauses leave in the order
// they were added.
static void enqueue(Clause *c)
{
    assert(!c->head && !c->tail);
    if (queue) {
        Clause *last = queue->tail;
        c->head = queue;
        c->tail = last;
        last->head = c;
        queue->tail = c;
    } else {
        c->head = c->tail = c;
        queue = c;
    }
    nqueue++;
    stats.enqueued++;
}

// A clause that links to itself is the only one queued. Removing the front clause moves `queue` to
// its successor.
void dequeue(Clause *c)
{
    assert(c->head && c->tail);
    if (c->head == c) {
        queue = nullptr;
    } else {
        c->tail->head = c->head;
        c->head->tail = c->tail;
        if (queue == c) queue = c->head;
    }
    c->head = c->tail = nullptr;
    assert(nqueue > 0);
    nqueue--;
}

// Watches the variable with the fewest occurrences over both polarities, so forward checks walk
// short lists; on a tie the first such variable in the clause is kept. The signatures of the
// clause's other variables are ORed into fwsigs of that variable, and unwatch_clause never clears
// them again.
static void watch_clause(Clause *c)
{
    int best = 0, best_count = INT_MAX;
    for (int i = 0; i < c->size; i++) {
        const int idx = abs(c->nodes[i].lit);
        const int count = vars[idx].occs[0].count + vars[idx].occs[1].count;
        if (count < best_count) {
            best = idx;
            best_count = count;
        }
    }
    c->watch.idx = best;
    Anchor *a = anchors + best;
    c->watch.prev = a->last;
    c->watch.next = nullptr;
    if (a->last)
        a->last->watch.next = c;
    else
        a->first = c;
    a->last = c;
    a->count++;
    for (int i = 0; i < c->size; i++) {
        const int idx = abs(c->nodes[i].lit);
        if (idx != best) fwsigs[best] |= lit_sig(idx);
    }
}

// Unlinks c from the watch list of its watched variable in constant time; fwsigs is left as it is.
static void unwatch_clause(Clause *c)
{
    Anchor *a = anchors + c->watch.idx;
    if (c->watch.prev)
        c->watch.prev->watch.next = c->watch.next;
    else
        a->first = c->watch.next;
    if (c->watch.next)
        c->watch.next->watch.prev = c->watch.prev;
    else
        a->last = c->watch.prev;
    a->count--;
}

static void mark_lits()
{
    for (int i = 0; i < lits.count; i++) mark_lit(lits.data[i]);
}

static void unmark_lits()
{
    for (int i = 0; i < lits.count; i++) lit2var(lits.data[i])->mark = 0;
}

// True when every literal of d is marked, that is when d is a subset of the marked work clause.
static bool all_marked(const Clause *d)
{
    for (int i = 0; i < d->size; i++)
        if (!marked(d->nodes[i].lit)) return false;
    return true;
}

// Walks the watched clauses that may lie inside the marked clause in `lits`
// (both signature filters passed, at most max_size literals) until visit
// answers non-zero, and returns that answer.
template <class Visit>
static int forward_candidates(uint64_t sig, int max_size, long long &lookups, long long &hits, Visit visit)
{
    for (int i = 0; i < lits.count; i++) {
        const int idx = abs(lits.data[i]);
        lookups++;
        // No watched clause here shares a signature bit with the work clause, so the whole list is
        // skipped.
        if (!(fwsigs[idx] & sig)) {
            hits++;
            continue;
        }
        // Long watch lists are skipped for speed, so a subsuming clause watched there can be
        // missed.
        if (anchors[idx].count > opts.fwmaxoccs) continue;
        for (Clause *d = anchors[idx].first; d; d = d->watch.next) {
            // A clause longer than the work clause cannot be a subset of it.
            if (d->size > max_size || d->size > lits.count) continue;
            // d has a signature bit that the work clause lacks, so some literal of d is not in it.
            if (d->sig & ~sig) {
                hits++;
                continue;
            }
            if (const int res = visit(d)) return res;
        }
    }
    return 0;
}

// Only clauses with two or more literals are watched, so a stored unit or empty clause never
// subsumes here.
static bool forward_subsumed()
{
    mark_lits();
    const int res = forward_candidates(sig_of_lits(), INT_MAX, stats.fw1_lookups, stats.fw1_hits,
                                       [](const Clause *d) { return all_marked(d) ? 1 : 0; });
    unmark_lits();
    return res;
}

// Self-subsuming resolution with a stored clause D = (R u) on the new clause
// (R' -u), R a subset of R': -u is removed; repeated until nothing applies.
static void forward_strengthen()
{
    for (;;) {
        mark_lits();
        const int removed =
            forward_candidates(sig_of_lits(), opts.fwmax1size, stats.fw2_lookups, stats.fw2_hits, [](const Clause *d) {
                int unmarked = 0, other = 0;
                // Stops counting at two, since a clause with two literals outside the work clause
                // cannot strengthen it.
                for (int k = 0; unmarked < 2 && k < d->size; k++) {
                    const int lit = d->nodes[k].lit;
                    if (marked(lit)) continue;
                    unmarked++;
                    other = lit;
                }
                // Example: stored d = (a u) and work clause (a b -u); u is the only unmarked
                // literal and -u is marked, so -u is returned and the work clause becomes (a b).
                return unmarked == 1 && marked(-other) ? -other : 0;
            });
        unmark_lits();
        // The work clause shrank and its signature and marks changed, so the search starts again
        // from scratch.
        if (!removed) break;
        int j = 0;
        for (int i = 0; i < lits.count; i++)
            if (lits.data[i] != removed) lits.data[j++] = lits.data[i];
        lits.count = j;
        stats.fw_strengthened++;
    }
}

// Drops each universal literal whose order is at least the highest order of an existential literal
// in the clause. Example: with existentials of order 2, a universal of order 3 is dropped and one
// of order 1 is kept. A clause without existentials loses all its universals and may become empty.
static void forall_reduce_clause()
{
    int max_order = 0;
    for (int i = 0; i < lits.count; i++)
        if (existential(lits.data[i]) && order_of(lits.data[i]) > max_order) max_order = order_of(lits.data[i]);
    int j = 0;
    for (int i = 0; i < lits.count; i++) {
        const int lit = lits.data[i];
        if (universal(lit) && order_of(lit) >= max_order) {
            // When only universals remained and the outer block has order 1, a free unassigned
            // universal is fixed so that the dropped literal is false, by setting its value
            // directly instead of calling assign.
            if (opts.partial_assignment && outer_block && outer_block->order == 1 && max_order == 0) {
                Var *v = lit2var(lit);
                if (v->tag == FREE && !v->value) {
                    tag_var(v, REDUCED);
                    v->value = -lit;
                    stats.reduced++;
                }
            }
            continue;
        }
        lits.data[j++] = lit;
    }
    lits.count = j;
}

// Allocates the header and size nodes in one block.
Clause *new_clause(int size)
{
    const size_t bytes = sizeof(Clause) + static_cast<size_t>(size) * sizeof(Node);
    Clause *c = static_cast<Clause *>(new_bytes(bytes));
    c->size = size;
    return c;
}

// The byte count is derived from c->size, so it matches new_clause only while size is never
// changed after allocation.
void free_clause(Clause *c) { delete_bytes(c, sizeof(Clause) + static_cast<size_t>(c->size) * sizeof(Node)); }

// Forward subsumption is tested before forward strengthening, and strengthening runs only for work
// clauses of at most fwmax2size literals. Universal reduction comes last and may empty the clause.
// Tautologies and duplicates are not checked here; add_unless_trivial does that.
void add_clause()
{
    if (lits.count) {
        if (forward_subsumed()) {
            stats.fw_subsumed++;
            lits.count = 0;
            return;
        }
        if (lits.count <= opts.fwmax2size) forward_strengthen();
    }
    forall_reduce_clause();

    const int size = lits.count;
    Clause *c = new_clause(size);
    c->sig = sig_of_lits();
    c->prev = last_clause;
    if (last_clause)
        last_clause->next = c;
    else
        first_clause = c;
    last_clause = c;
    // Each node is appended to the occurrence list of its literal, and the score is updated after
    // every single count change.
    for (int i = 0; i < size; i++) {
        const int lit = lits.data[i];
        Node *n = c->nodes + i;
        n->lit = lit;
        n->clause = c;
        Occs *o = lit2occ(lit);
        n->prev = o->last;
        if (o->last)
            o->last->next = n;
        else
            o->first = n;
        o->last = n;
        o->count++;
        update_score(abs(lit));
    }
    c->nodes[size].lit = 0;
    lits.count = 0;

    // The first empty clause is kept as empty_clause; later ones are still stored and counted.
    if (size == 0) {
        if (empty_clause) {
            msg("found another empty clause");
        } else {
            msg("found empty clause");
            empty_clause = c;
        }
    } else if (size == 1) {
        const int lit = c->nodes[0].lit;
        Var *v = lit2var(lit);
        if (v->tag == FREE && !v->value) {
            tag_var(v, UNIT);
            remaining--;
            stats.units++;
            assign(lit);
        }
    } else {
        enqueue(c);
        watch_clause(c);
    }
    stats.added++;
    if (size == 2) added_binary_clauses++;
    num_clauses++;
}

// Unlinking from occurrence lists calls update_score, which may apply the pure rule and reschedule
// variables while the clause is being removed. iter_clause is cleared when it points at c so that
// it never refers to the freed clause.
void delete_clause(Clause *c)
{
    if (c->prev)
        c->prev->next = c->next;
    else
        first_clause = c->next;
    if (c->next)
        c->next->prev = c->prev;
    else
        last_clause = c->prev;
    for (int i = 0; i < c->size; i++) {
        Node *n = c->nodes + i;
        Occs *o = lit2occ(n->lit);
        if (n->prev)
            n->prev->next = n->next;
        else
            o->first = n->next;
        if (n->next)
            n->next->prev = n->prev;
        else
            o->last = n->prev;
        o->count--;
        update_score(abs(n->lit));
    }
    if (c->size >= 2) unwatch_clause(c);
    if (c->head) dequeue(c);
    if (c == iter_clause) iter_clause = nullptr;
    free_clause(c);
    assert(num_clauses > 0);
    num_clauses--;
}

// Stores `lits` when it is not trivial; empties `lits` in every case.
void add_unless_trivial()
{
    if (trivial_clause())
        lits.count = 0;
    else
        add_clause();
}

// Stores the empty clause; `lits` may hold a work list meanwhile.
void add_empty_clause()
{
    const int saved = lits.count;
    lits.count = 0;
    add_clause();
    lits.count = saved;
}

bool clause_contains(const Clause *c, int lit)
{
    for (int i = 0; i < c->size; i++)
        if (c->nodes[i].lit == lit) return true;
    return false;
}

}  // namespace tamis
