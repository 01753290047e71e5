// Clause trace: the clause under construction written to the trace stream,
// and detached copies of clauses kept on the clause stack.
#include "internal.hpp"

namespace tamis {

// Writes the literals of the clause under construction, which may repeat
// some, each once.
void trace_lits()
{
    if (!trace_file) return;
    for (int i = 0; i < lits.count; i++)
        if (lookup_mark(lits.data[i])) fprintf(trace_file, "%d ", lits.data[i]);
    lookup_unmark_lits();
}

// A clause record of the n literals given by lit_at, in no list, occurrence
// list, watch list or queue; free_clause releases it.
template <class LitAt> static Clause *detached_clause(int n, LitAt lit_at)
{
    Clause *c = new_clause(n);
    for (int i = 0; i < n; i++) {
        c->nodes[i].lit = lit_at(i);
        c->nodes[i].clause = c;
        c->sig |= lit_sig(c->nodes[i].lit);
    }
    c->nodes[n].lit = 0;
    return c;
}

// The literals of a work area as a clause for the trace: kept as they are,
// repeats and complementary pairs included.
Clause *trace_clause(const IntStack &work)
{
    return detached_clause(work.count, [&work](int i) { return work.data[i]; });
}

// Saves a copy of c, which outlives c itself.
void clause_stack_push(const Clause *c)
{
    push(clause_stack, detached_clause(c->size, [c](int i) { return c->nodes[i].lit; }));
}

// Counts up to the terminating node, which every stored clause and every copy
// carries.
int clause_length(const Clause *c)
{
    int n = 0;
    while (c->nodes[n].lit) n++;
    assert(n == c->size);
    return n;
}

bool clause_tautological(const Clause *c)
{
    return complementary_pair(c->size, [c](int i) { return c->nodes[i].lit; });
}

}  // namespace tamis
