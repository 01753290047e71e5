// Library interface: the tamis_* functions of tamis.h other than
// tamis_parse_file, which the reader holds, and the hand-over of the remaining
// formula to DepQBF.
#include "internal.hpp"

namespace tamis {

// Converts an internal literal to the compacted variable numbering used for output and for DepQBF,
// keeping its sign; for example, with mapped 3, literal -7 becomes -3. The variable must have a
// nonzero mapped index.
static int map_lit(int lit)
{
    const int mapped = lit2var(lit)->mapped;
    assert(mapped);
    return lit < 0 ? -mapped : mapped;
}

// Builds the DepQBF instance at most once. Later calls return the existing one, so clauses changed
// after the first call are not handed over again. Scopes go from outermost to innermost and list
// only FREE variables, each scope ended by 0.
static void build_depqbf()
{
    if (qdpll) return;
    qdpll = qdpll_create();
    // Selects DepQBF's qdag dependency manager.
    char config[] = "--dep-man=qdag";
    qdpll_configure(qdpll, config);
    for (Scope *s = first_scope; s; s = s->inner) {
        qdpll_new_scope(qdpll, s->type < 0 ? QDPLL_QTYPE_FORALL : QDPLL_QTYPE_EXISTS);
        for (int idx = s->first; idx; idx = vars[idx].next)
            if (vars[idx].tag == FREE) qdpll_add(qdpll, map_lit(idx));
        qdpll_add(qdpll, 0);
    }
    for (Clause *c = first_clause; c; c = c->next) {
        for (int i = 0; i < c->size; i++) qdpll_add(qdpll, map_lit(c->nodes[i].lit));
        qdpll_add(qdpll, 0);
    }
}

}  // namespace tamis

using namespace tamis;

extern "C" {

// Both sizes must be positive. keep is forced on after the defaults are loaded, so it overrides
// the default.
void tamis_init(int n, int m)
{
    assert(n > 0);
    assert(m > 0);
    init_opts();
    opts.keep = 1;
    start_job(n, m);
}

// A negative literal declares a universal variable and a positive one an existential variable.
// Calls are ignored once any clause literal has arrived, since tamis_add closes the prefix.
void tamis_quantify(int lit)
{
    if (!lit) return;
    if (prefix_closed) {
        msg("clauses have already been added");
        return;
    }
    if (abs(lit) > num_vars) {
        msg("maximum variable index exceeded");
        return;
    }
    Var *v = vars + abs(lit);
    if (v->scope) {
        msg("variable %d quantified twice", abs(lit));
        return;
    }
    const int type = lit < 0 ? -1 : 1;
    // The first declaration always creates an existential outer scope, so a leading universal sits
    // inside an empty existential block.
    if (!first_scope) new_scope(1);
    // Consecutive declarations of the same kind share the last scope; a change of kind opens a new
    // inner scope.
    Scope *s = last_scope->type == type ? last_scope : new_scope(type);
    add_var(s, abs(lit));
    if (type < 0)
        declared_universal++;
    else
        declared_existential++;
}

// Literals are fed one at a time and 0 ends a clause. The first call closes the prefix, so later
// tamis_quantify calls are rejected.
void tamis_add(int lit)
{
    close_prefix();
    assert(abs(lit) <= num_vars);
    if (lit) {
        push_literal(lit);
        return;
    }
    // Each finished clause counts down the number announced in tamis_init.
    announced_clauses--;
    add_unless_trivial();
}

int tamis_preprocess(void)
{
    if (!prefix_closed) {
        msg("no clauses given");
        // With no clauses the formula is trivially satisfiable, reported with the SAT code 10.
        return 10;
    }
    return preprocess();
}

int tamis_solve(void)
{
    // Returns 0 (no answer) when the DepQBF option is off.
    if (!opts.depqbf) return 0;
    const double start = seconds();
    msg("solving with DepQBF");
    build_depqbf();
    const QDPLLResult r = qdpll_sat(qdpll);
    // Codes follow the usual convention: 10 for SAT, 20 for UNSAT, 0 otherwise.
    const int res = r == QDPLL_RESULT_SAT ? 10 : r == QDPLL_RESULT_UNSAT ? 20 : 0;
    if (opts.partial_assignment) {
        for (int idx = 1; idx <= num_vars; idx++) {
            Var *v = vars + idx;
            // Only still-FREE variables of the outermost scope (order 0) receive a value from
            // DepQBF.
            if (v->scope->order != 0 || v->tag != FREE) continue;
            const QDPLLAssignment a = qdpll_get_value(qdpll, map_lit(idx));
            tag_var(v, SOLVED);
            // Multiplying DepQBF's assignment by the index turns it into a signed literal of the
            // variable, so tamis_getvalue can read the sign.
            v->value = a * idx;
            stats.solved++;
        }
    }
    msg(res == 10 ? "SAT" : res == 20 ? "UNSAT" : "solving aborted");
    stats.solve_time += seconds() - start;
    return res;
}

int tamis_getvalue(int var)
{
    assert(var >= 1);
    // Returns 0 for "no value" when partial assignments are off, the index is out of range or the
    // variable is not in the outer block; otherwise 1 means true and 2 means false.
    if (!opts.partial_assignment || var > num_vars || vars[var].scope != outer_block) return 0;
    const Var *v = vars + var;
    if (v->tag == FREE) return 0;
    if (v->tag == ZOMBIE) return 1;
    return v->value > 0 ? 1 : 2;
}

void tamis_release(void)
{
    release_job();
    // Unless the LEAK environment variable is set, every allocated byte must have been freed by
    // now.
    assert(getenv("LEAK") || current_bytes == 0);
    reset_job();
}

int tamis_set_option_val(const char *name, int value)
{
    Option *p = find_option(name, strlen(name));
    // Unknown names and values outside [low, high] are rejected with 0. Only the stored default
    // changes, not the value that tamis_get_option_val reads.
    if (!p || value < p->low || value > p->high) return 0;
    p->def = value;
    return 1;
}

int tamis_get_option_val(const char *name)
{
    const Option *p = find_option(name, strlen(name));
    return p ? *p->value : 0;
}

int tamis_reinit_option(const char *name) { return reinit_opt(name); }

void tamis_first_option(void) { option_iterator = 0; }

// Walks the option table until its entry with a null name, advancing the shared iterator;
// tamis_first_option restarts it. Any out-pointer may be null.
int tamis_next_option(const char **name, int *def, int *low, int *high)
{
    const Option *p = option_table + option_iterator;
    if (!p->name) return 0;
    option_iterator++;
    if (name) *name = p->name;
    if (def) *def = p->def;
    if (low) *low = p->low;
    if (high) *high = p->high;
    return 1;
}

void tamis_first_clause(void)
{
    iter_clause = first_clause;
    iter_pos = 0;
}

// Yields each clause's literals and then a 0 entry, and returns 0 once the last clause has been
// passed; tamis_first_clause must be called first.
int tamis_next_clause_lit(int *lit)
{
    if (!iter_clause) return 0;
    if (iter_pos < iter_clause->size) {
        *lit = map_lit(iter_clause->nodes[iter_pos++].lit);
        return 1;
    }
    *lit = 0;
    iter_clause = iter_clause->next;
    iter_pos = 0;
    return 1;
}

void tamis_set_trace(FILE *file) { trace_file = file; }

void tamis_trace_lits(void) { trace_lits(); }

int tamis_save_lits(void)
{
    push(clause_stack, trace_clause(lits));
    // The returned count is the saved clause's index plus one.
    return clause_stack.count;
}

int tamis_save_clauses(void)
{
    for (const Clause *c = first_clause; c; c = c->next) clause_stack_push(c);
    return clause_stack.count;
}

int tamis_saved_clause(int i, int *out, int *tautology)
{
    if (i < 0 || i >= clause_stack.count) return -1;
    const Clause *c = clause_stack.data[i];
    const int n = clause_length(c);
    if (out)
        for (int j = 0; j <= n; j++) out[j] = c->nodes[j].lit;
    if (tautology) *tautology = clause_tautological(c);
    return n;
}

void tamis_print(FILE *file)
{
    int mapped = 0;
    for (int idx = 1; idx <= num_vars; idx++)
        if (vars[idx].mapped) mapped++;
    // The header counts only variables with a mapped index, matching the numbers map_lit prints.
    fprintf(file, "p cnf %d %d\n", mapped, num_clauses);
    if (universal_left() || opts.quantify_all) {
        int type = 0;
        bool leading = true;
        for (const Scope *s = first_scope; s; s = s->inner) {
            if (!s->free) continue;
            // Leading existential scopes are left out unless quantify_all is set, so the prefix
            // starts at the first universal block.
            if (leading && s->type > 0 && !opts.quantify_all) continue;
            leading = false;
            // Adjacent scopes of the same kind are merged into one prefix line; a line is closed
            // only when the kind changes.
            if (s->type != type) {
                if (type) fputs(" 0\n", file);
                fputc(s->type < 0 ? 'a' : 'e', file);
                type = s->type;
            }
            for (int idx = s->first; idx; idx = vars[idx].next)
                if (vars[idx].tag == FREE) fprintf(file, " %d", map_lit(idx));
        }
        if (type) fputs(" 0\n", file);
    }
    for (const Clause *c = first_clause; c; c = c->next) {
        for (int i = 0; i < c->size; i++) fprintf(file, "%d ", map_lit(c->nodes[i].lit));
        fputs("0\n", file);
    }
}

int tamis_parse_option(const char *word)
{
    if (!parse_long_opt(word)) {
        msg("invalid option: %s", word);
        return 0;
    }
    if (opts.help) list_usage();
    if (opts.range)
        for (const Option *p = after_range(); p->name; p++) printf("%s %d %d %d\n", p->name, p->def, p->low, p->high);
    if (opts.defaults)
        for (const Option *p = option_table; p->name; p++) printf("%s %d\n", p->name, p->def);
    if (opts.embedded)
        for (const Option *p = after_range(); p->name; p++) printf("c --%s=%d\n", p->name, p->def);
    msg("option: %s", word);
    return 1;
}

void tamis_stats(void)
{
    // A zero denominator yields 0% instead of a division by zero; n is at least 1 for the same
    // reason.
    const auto pct = [](double a, double b) { return b ? 100.0 * a / b : 0.0; };
    const int n = num_vars ? num_vars : 1;
    msg("[final statistics follow]");
    msg("%d units (%.0f%%), %d zombies (%.0f%%)", stats.units, pct(stats.units, n), stats.zombies,
        pct(stats.zombies, n));
    msg("%d eliminated (%.0f%%), %d expanded (%.0f%%), %d substituted (%.0f%%)", stats.eliminated,
        pct(stats.eliminated, n), stats.expanded, pct(stats.expanded, n), stats.substituted,
        pct(stats.substituted, n));
    msg("%d pure existential, %d pure universal literals", stats.pure_exist, stats.pure_univ);
    msg("%d pushed variables, %d added and %d enqueued clauses", stats.pushed, stats.added, stats.enqueued);
    msg("%d forward subsumed (%.0f%%), %d forward strengthened (%.0f%%)", stats.fw_subsumed,
        pct(stats.fw_subsumed, stats.added), stats.fw_strengthened, pct(stats.fw_strengthened, stats.added));
    msg("%d backward subsumed (%.0f%%), %d backward strengthened (%.0f%%)", stats.bw_subsumed,
        pct(stats.bw_subsumed, stats.added), stats.bw_strengthened, pct(stats.bw_strengthened, stats.added));
    msg("%lld fw1 lookups, %lld hits (%.0f%%)", stats.fw1_lookups, stats.fw1_hits,
        pct(stats.fw1_hits, stats.fw1_lookups));
    msg("%lld fw2 lookups, %lld hits (%.0f%%)", stats.fw2_lookups, stats.fw2_hits,
        pct(stats.fw2_hits, stats.fw2_lookups));
    msg("%lld bw1 lookups, %lld hits (%.0f%%)", stats.bw1_lookups, stats.bw1_hits,
        pct(stats.bw1_hits, stats.bw1_lookups));
    msg("%lld bw2 lookups, %lld hits (%.0f%%)", stats.bw2_lookups, stats.bw2_hits,
        pct(stats.bw2_hits, stats.bw2_lookups));
    msg("%d clause lookups, %d equivalence runs", stats.lookups, stats.eq_runs);
    msg("%d hidden and %d covered literal additions", stats.hidden_added, stats.covered_added);
    msg("%d blocked literals, %d blocked clauses, %d hidden tautologies", stats.blocked_lits,
        stats.blocked_clauses, stats.hidden_tautologies);
    msg("%d asymmetric blocked literals, %d hidden blocked clauses, %d non-strict eliminations", stats.abl,
        stats.hbce, stats.nonstrict);
    msg("%d remaining variables (%.0f%%), %d remaining clauses", remaining, pct(remaining, n), num_clauses);
    msg("%.3f seconds, %.1f MB", seconds(), max_bytes / (double)(1 << 20));
    msg("parse time: %.3f", stats.parse_time);
    msg("queue time: %.3f", stats.queue_time);
    msg("elim time: %.3f", stats.elim_time);
    msg("eq time: %.3f", stats.eq_time);
    msg("split time: %.3f", stats.split_time);
    msg("exp time: %.3f", stats.exp_time);
    msg("solve time: %.3f", stats.solve_time);
    msg("total time: %.3f", seconds());
}

void tamis_start_progress(const char *text, const volatile int *counter) { start_progress(text, counter); }

void tamis_clear_progress(void) { clr_progress_handler(); }

void tamis_assume(int lit)
{
    build_depqbf();
    // Builds the DepQBF instance first if needed. A 0 literal, an out-of-range literal or a
    // variable that is no longer FREE is silently ignored.
    if (lit && abs(lit) <= num_vars && vars[abs(lit)].tag == FREE) qdpll_assume(qdpll, map_lit(lit));
}

void tamis_reset_assumptions(void)
{
    if (qdpll) qdpll_reset(qdpll);
}

}  // extern "C"
