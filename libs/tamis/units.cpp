// Units, pure literals and zombies: assigned variables go on the trail, and
// variables that lost all occurrences of a polarity or of both retire.
#include "internal.hpp"

namespace tamis {

void assign(int lit)
{
    Var *v = lit2var(lit);
    assert(!v->value);
    assert(top_of_trail < num_vars);
    trail[top_of_trail++] = lit;
    v->value = lit;
    if (v->tag == FREE) {
        tag_var(v, FIXED);
        remaining--;
    }
}

static bool may_retire(int idx)
{
    return !substituting && vars[idx].tag == FREE && !vars[idx].value;
}

static void unet(int lit)
{
    const int idx = abs(lit);
    if (!may_retire(idx) || idx == elimidx) return;
    assert(existential(lit));
    assert(!occurrences(-lit));
    tag_var(vars + idx, UNET);
    remaining--;
    stats.pure_exist++;
    assign(lit);
}

static void unate(int lit)
{
    const int idx = abs(lit);
    if (!may_retire(idx)) return;
    assert(idx != elimidx);
    assert(universal(lit));
    assert(!occurrences(-lit));
    tag_var(vars + idx, UNATE);
    remaining--;
    stats.pure_univ++;
    assign(-lit);
}

void zombie(int idx)
{
    if (!may_retire(idx) || idx == elimidx) return;
    assert(null_occurrences(idx));
    tag_var(vars + idx, ZOMBIE);
    remaining--;
    stats.zombies++;
}

// The pure rule for a literal whose complement no longer occurs.
void pure_rule(int lit)
{
    if (existential(lit))
        unet(lit);
    else
        unate(lit);
}

void pure_literal_scan()
{
    for (int idx = 1; idx <= num_vars && !empty_clause; idx++) {
        if (vars[idx].tag != FREE) continue;
        if (null_occurrences(idx)) {
            zombie(idx);
            continue;
        }
        const bool pos = vars[idx].occs[0].count, neg = vars[idx].occs[1].count;
        if (pos && neg) continue;
        pure_rule(pos ? idx : -idx);
    }
}

}  // namespace tamis
