// Scopes: the quantifier prefix as a list of blocks, its closing once the
// first clause comes, and its summaries in the log.
#include "internal.hpp"

namespace tamis {

// Keeps the quantifier prefix as a chain of blocks from first_scope, the outermost, to last_scope
// through outer and inner, numbered by order from 0. Each block lists its variables through
// vars[].prev and next, with a free count. close_prefix runs once, puts every unquantified
// variable into the outermost block and sets outer_block. Negative types are universal, as
// universal_left reads them.
Scope *new_scope(int type)
{
    Scope *s = new_array<Scope>(1);
    s->type = type;
    s->order = last_scope ? last_scope->order + 1 : 0;
    s->merged_order = s->order;
    s->outer = last_scope;
    if (last_scope)
        last_scope->inner = s;
    else
        first_scope = s;
    last_scope = s;
    return s;
}

void add_var(Scope *s, int idx)
{
    assert(0 < idx && idx <= num_vars);
    Var *v = vars + idx;
    assert(v->tag == FREE && !v->scope);
    v->scope = s;
    v->prev = s->last;
    v->next = 0;
    if (s->last)
        vars[s->last].next = idx;
    else
        s->first = idx;
    s->last = idx;
    s->free++;
}

// The innermost scope when it is existential, else a new one inside it.
Scope *innermost_existential_scope()
{
    // A block made here is existential, type 1.
    if (!last_scope || last_scope->type < 0) return new_scope(1);
    return last_scope;
}

static void log_declared_scopes()
{
    if (opts.verbose < 1) return;
    clear_progress_line();
    fputs("c [tamis] ", stdout);
    for (Scope *s = first_scope; s; s = s->inner) {
        int n = 0;
        for (int idx = s->first; idx; idx = vars[idx].next) n++;
        // Outermost prints in parentheses, universal in brackets, existential in angles, as
        // "(3)[2]<4>".
        if (s == first_scope)
            printf("(%d)", n);
        else if (s->type < 0)
            printf("[%d]", n);
        else
            printf("<%d>", n);
    }
    fputc('\n', stdout);
    fflush(stdout);
}

void log_pruned_scopes()
{
    if (opts.verbose < 1) return;
    clear_progress_line();
    fputs("c [tamis] ", stdout);
    int type = 0, count = 0;
    bool any = false;
    for (Scope *s = first_scope; s; s = s->inner) {
        if (!s->free) continue;
        // Blocks without free variables are skipped and neighbours of one type merged: free counts
        // 2 universal, 0, 3 universal print "[5]"; none at all prints "<0>".
        if (type && s->type != type) {
            printf(type < 0 ? "[%d]" : "<%d>", count);
            count = 0;
        }
        type = s->type;
        count += s->free;
        any = true;
    }
    if (any)
        printf(type < 0 ? "[%d]" : "<%d>", count);
    else
        fputs("<0>", stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

void close_prefix()
{
    if (prefix_closed) return;
    prefix_closed = 1;
    if (!first_scope) new_scope(1);
    int implicit = 0;
    for (int idx = 1; idx <= num_vars; idx++) {
        if (vars[idx].scope) continue;
        add_var(first_scope, idx);
        implicit++;
    }
    outer_block = first_scope;
    // When the outermost block holds no variable, outer_block is the next one.
    if (!first_scope->first && first_scope->inner) outer_block = first_scope->inner;
    msg("%d universal, %d existential variables (%d implicit)", declared_universal, num_vars - declared_universal,
        implicit);
    log_declared_scopes();
}

}  // namespace tamis
