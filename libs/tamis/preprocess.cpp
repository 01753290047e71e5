// Preprocessing: rounds of the techniques, each ended by a universal
// expansion, until the formula is decided or no expansion is left to make (no
// universal left, expansion off, or each one too costly); then the last split
// and the renumbering.
#include "internal.hpp"

namespace tamis {

// Renumbers the FREE variables 1, 2, ... (stand-alone use without `keep`).
static void renumber()
{
    assert(trail_flushed());
    int mapped = 0;
    for (int idx = 1; idx <= num_vars; idx++) vars[idx].mapped = vars[idx].tag == FREE ? ++mapped : 0;
    if (empty_clause) {
        assert(!mapped);
        remaining = 0;
    } else {
        assert(mapped == remaining);
    }
}

bool universal_left()
{
    for (const Scope *s = first_scope; s; s = s->inner)
        if (s->type < 0 && s->free) return true;
    return false;
}

// The verdict the clause database shows by itself: 20 with the empty clause,
// 10 without any clause, else 0.
static int database_verdict() { return empty_clause ? 20 : !num_clauses ? 10 : 0; }

int preprocess()
{
    pure_literal_scan();
    flush_trail();
    int res = 0;
    bool flush_first = true;
    for (;;) {
        if (flush_first && !empty_clause) flush_queue(true);
        flush_first = true;
        split();
        if ((res = database_verdict())) break;
        if (eqres(true)) {
            flush_trail();
            if ((res = database_verdict())) break;
            flush_queue(false);
        }
        if ((res = database_verdict())) break;
        const double elim_start = seconds();
        elim();
        msg("elimination took %.1f seconds", seconds() - elim_start);
        log_pruned_scopes();
        if ((res = database_verdict())) break;
        if (!universal_left() || !opts.exp) break;
        int best = 0;
        const double expand_start = seconds();
        const int pivot = try_expand(&best);
        if (!pivot) {
            msg("minimial expansion cost limit of %d exceeded in %.1f seconds", opts.axcess,
                seconds() - expand_start);
            res = database_verdict();
            break;
        }
        expand(pivot, best);
        guess_expansions();
        settle_after_expansion();
        if (empty_clause) flush_first = false;
    }
    msg(res == 10 ? "definitely SATISFIABLE" : res == 20 ? "definitely UNSATISFIABLE" : "unknown status");
    split();
    if (opts.keep)
        remaining = num_vars;
    else
        renumber();
    return res;
}

}  // namespace tamis
