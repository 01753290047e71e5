// tamis: QBF preprocessing by units, pure literals, subsumption and
// strengthening, hidden and covered literal addition, equivalent literals,
// blocked clauses and literals, variable elimination, universal expansion and
// clause splitting; the remaining formula goes to DepQBF.
//
// This header is what every source file of the library shares: the data
// model, the option table, the job state, and the functions and inline helpers
// that more than one technique uses. Each source file holds one technique, and
// whatever only that file uses stays local to it.
//
// All state is process-wide: one job per process, set up afresh by
// tamis_init or tamis_parse_file and freed by tamis_release. tamis.h is the
// whole interface. The names below have hidden visibility: they stay out of
// any shared object the library ends up in, and under -fPIC the compiler
// still addresses the state directly and may inline within a file, as when
// all of it was private to one file.
//
// Invariants that every technique relies on:
// - a variable has occurrences only while it is FREE, and once the trail is
//   flushed every stored clause holds FREE variables only;
// - every stored clause of two or more literals is in exactly one watch list
//   (at one of its variables) and was queued for backward subsumption when it
//   was stored;
// - `remaining` counts the FREE variables, each scope's `free` its own;
// - `current_bytes` is the exact number of bytes allocated and not yet freed.
#pragma once

#include "tamis.h"

// The DepQBF header declares C functions without C linkage of its own.
extern "C" {
#include <qdpll/qdpll.h>
}

#include <cassert>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#pragma GCC visibility push(hidden)

namespace tamis {

// ---------------------------------------------------------------------------
// Data model

enum Tag {
    FREE = 0,
    UNET = 1,         // existential pure literal, set true
    UNATE = 2,        // universal pure literal, set false
    FIXED = 3,        // assigned while FREE
    ZOMBIE = 4,       // no occurrence left
    ELIMINATED = 5,   // removed by resolution
    SUBSTITUTED = 6,  // replaced by its equivalence representative
    EXPANDED = 7,     // universal removed by expansion
    SOLVED = 8,       // value from DepQBF (partial-assignment mode)
    REDUCED = 9,      // removed by universal reduction (partial-assignment mode)
    UNIT = 10,        // fixed by a unit clause when it was stored
};

struct Clause;
struct Scope;

struct Node {
    int lit;
    Clause *clause;
    Node *prev, *next;
};

struct Occs {
    int count;
    Node *first, *last;
};

// Scope lists link variables by index, so growing the table moves nothing
// that a list refers to.
struct Var {
    Scope *scope;
    int tag;
    int lookup_pos, lookup_neg;
    int mark;
    int taut_mark;
    int hidden;
    int submark;
    int mapped;
    int value;
    int score;
    int pos;
    int expcopy;
    int prev, next;
    Occs occs[2];
};

struct Scope {
    int type;  // 1 existential, -1 universal
    int order;
    int free;
    int merged_order;
    int first, last;
    Scope *outer, *inner;
};

struct Watch {
    int idx;
    Clause *prev, *next;
};

struct Clause {
    int size;
    int mark;
    uint64_t sig;
    Clause *prev, *next;
    Clause *head, *tail;  // backward-subsumption queue, both null when not queued
    Watch watch;
    Node nodes[1];  // size + 1 nodes; the last has lit 0
};

struct Anchor {
    int count;
    Clause *first, *last;
};

// Growable array: starts with room for one element, doubles.
template <class T> struct Stack {
    T *data;
    int count;
    int size;
};

using IntStack = Stack<int>;

// ---------------------------------------------------------------------------
// Options (options.cpp)

struct Options {
    int help, depqbf, verbose, ignore, output, defaults, embedded, range, keep, force, quantify_all,
        partial_assignment, exp_mini, timeout, guess, split, bce, ble, eq, ve, exp, hte, cce, hbce, hble, strict,
        excess, axcess, fwmaxoccs, fwmax1size, fwmax2size, bwmaxoccs, bwmax1size, bwmax2size, blkmax1occs,
        blkmax2occs, blkmax1size, blkmax2size, elimoccs, elimsize, bound, htesteps, hteoccs, htesize;
};

extern Options opts;

struct Option {
    char letter;
    const char *name;
    int def, low, high;
    const char *description;
    int *value;
};

// Ends with an entry whose name is null.
extern Option option_table[];

// File-name options: only the name is stored.
extern char *qrat_file;

Option *find_option(const char *name, size_t length);
bool reinit_opt(const char *name);
void init_opts();
int parse_long_opt(const char *word);
void list_usage();
const Option *after_range();

// ---------------------------------------------------------------------------
// Job state (job.cpp)

extern int num_vars;
extern int remaining;
extern Var *vars;
extern uint64_t *fwsigs, *bwsigs;
extern Anchor *anchors;
extern int *dfsi_base, *mindfsi_base, *repr_base;  // indexed -num_vars..num_vars through the pointers below
extern int *dfsi, *mindfsi, *repr;

extern Scope *first_scope, *last_scope;
extern Scope *outer_block;  // the outermost block of the partial-assignment mode

extern Clause *first_clause, *last_clause;
extern int num_clauses;
extern int announced_clauses;
extern Clause *empty_clause;
extern Clause *queue;
extern int nqueue;

extern int elimidx;
extern int substituting;
extern int added_binary_clauses;
extern int last_added_binary_clauses;
extern int expmark;
extern int prefix_closed;
extern int declared_universal, declared_existential;

extern IntStack lits, stack, aux, hidden_vars;
// Copies of clauses for the clause trace, linked into nothing; freed at release.
extern Stack<Clause *> clause_stack;
// The clause trace stream. Nothing in the library opens it, so the trace
// stays unwritten unless a caller hands in a stream.
extern FILE *trace_file;
extern int *trail;
extern int next_on_trail, top_of_trail;
extern int *schedule;
extern int size_schedule;

extern QDPLL *qdpll;
extern size_t current_bytes, max_bytes;

// Clause iterator position.
extern Clause *iter_clause;
extern int iter_pos;

// Option iterator position.
extern int option_iterator;

struct Stats {
    int units, zombies, eliminated, expanded, substituted, pure_exist, pure_univ, pushed, added, enqueued;
    int fw_subsumed, fw_strengthened, bw_subsumed, bw_strengthened, lookups;
    long long fw1_lookups, fw1_hits, fw2_lookups, fw2_hits, bw1_lookups, bw1_hits, bw2_lookups, bw2_hits;
    int eq_runs, hidden_added, covered_added, blocked_lits, blocked_clauses, hidden_tautologies, abl, hbce,
        nonstrict, solved, reduced;
    // Phase times: only whole phases are timed, since reading the clock in
    // the per-clause steps would cost more than the steps themselves.
    double parse_time, queue_time, elim_time, eq_time, split_time, exp_time, solve_time;
};

extern Stats stats;

void release_job();
void reset_job();
void start_job(int n, int m);

// ---------------------------------------------------------------------------
// Messages, time and memory (messages.cpp)

// A progress line is on the terminal; the next message erases it first.
extern bool progress_pending;

void clear_progress_line();
__attribute__((format(printf, 1, 2))) void msg(const char *fmt, ...);
__attribute__((format(printf, 1, 2))) void warn(const char *fmt, ...);
double seconds();
void *new_bytes(size_t bytes);
void delete_bytes(void *ptr, size_t bytes);
void *resize_bytes(void *ptr, size_t old_bytes, size_t new_bytes_count);
[[noreturn]] void alarm_handler(int);

template <class T> T *new_array(size_t n) { return static_cast<T *>(new_bytes(n * sizeof(T))); }

template <class T> void delete_array(T *&ptr, size_t n)
{
    delete_bytes(ptr, n * sizeof(T));
    ptr = nullptr;
}

template <class T> T *resize_array(T *ptr, size_t old_n, size_t new_n)
{
    return static_cast<T *>(resize_bytes(ptr, old_n * sizeof(T), new_n * sizeof(T)));
}

template <class T> void push(Stack<T> &s, T value)
{
    if (s.count == s.size) {
        const int new_size = s.size ? 2 * s.size : 1;
        s.data = resize_array(s.data, s.size, new_size);
        s.size = new_size;
    }
    s.data[s.count++] = value;
}

template <class T> T pop(Stack<T> &s)
{
    assert(s.count > 0);
    return s.data[--s.count];
}

template <class T> void release(Stack<T> &s)
{
    delete_array(s.data, s.size);
    s.count = s.size = 0;
}
// ---------------------------------------------------------------------------
// Progress timer (progress.cpp)

void start_progress(const char *text, const volatile int *counter);
void clr_progress_handler();

// ---------------------------------------------------------------------------
// Helpers on variables and literals: inline, since every technique runs them
// in its inner loops.

inline Var *lit2var(int lit)
{
    assert(lit && abs(lit) <= num_vars);
    return vars + abs(lit);
}

inline Occs *lit2occ(int lit) { return lit2var(lit)->occs + (lit < 0); }

inline int deref(int lit)
{
    const int value = lit2var(lit)->value;
    return lit < 0 ? -value : value;
}

inline bool null_occurrences(int idx) { return !vars[idx].occs[0].count && !vars[idx].occs[1].count; }

inline bool universal(int lit) { return lit2var(lit)->scope->type < 0; }

inline bool existential(int lit) { return lit2var(lit)->scope->type > 0; }

inline int order_of(int lit) { return lit2var(lit)->scope->order; }

inline int occurrences(int lit) { return lit2occ(lit)->count; }

inline bool in_outer_block(int lit) { return opts.partial_assignment && lit2var(lit)->scope == outer_block; }

inline void mark_lit(int lit)
{
    Var *v = lit2var(lit);
    assert(!v->mark);
    v->mark = lit;
}

inline bool marked(int lit) { return lit2var(lit)->mark == lit; }

inline void unmark_lit(int lit)
{
    Var *v = lit2var(lit);
    if (v->mark == lit) v->mark = 0;
}

inline void submark_lit(int lit)
{
    Var *v = lit2var(lit);
    assert(!v->submark);
    v->submark = lit;
}

inline void unsubmark_lit(int lit)
{
    Var *v = lit2var(lit);
    assert(v->submark == lit);
    v->submark = 0;
}

inline void push_literal(int lit)
{
    assert(abs(lit) <= num_vars);
    push(lits, lit);
}

inline void tag_var(Var *v, int tag)
{
    assert(v->tag == FREE);
    assert(v->scope->free > 0);
    v->tag = tag;
    v->scope->free--;
}

inline bool empty_scope(const Scope *s) { return s->free == 0; }

inline uint64_t lit_sig(int lit) { return 1ull << ((static_cast<unsigned>(abs(lit)) * 100623947u) & 63u); }

inline bool trail_flushed() { return next_on_trail == top_of_trail; }

// ---------------------------------------------------------------------------
// Scopes (scopes.cpp)

Scope *new_scope(int type);
void add_var(Scope *s, int idx);
Scope *innermost_existential_scope();
void close_prefix();
void log_pruned_scopes();

// ---------------------------------------------------------------------------
// Elimination schedule (schedule.cpp)

void up(int idx);
void down(int idx);
void push_schedule(int idx);
int pop_schedule();

// ---------------------------------------------------------------------------
// Units, pure literals and zombies (units.cpp)

void assign(int lit);
void zombie(int idx);
void pure_rule(int lit);
void pure_literal_scan();

// ---------------------------------------------------------------------------
// Clause store (clauses.cpp)

bool lookup_mark(int lit);
void lookup_unmark_lits();
Clause *lookup_clause();
int trivial_clause();
void dequeue(Clause *c);
Clause *new_clause(int size);
void free_clause(Clause *c);
void add_clause();
void delete_clause(Clause *c);
void add_unless_trivial();
void add_empty_clause();
bool clause_contains(const Clause *c, int lit);

// True when the n literals given by lit_at hold a literal and its complement.
// taut_mark keeps the last literal seen of each variable, so a complement is
// caught at the first change of polarity.
template <class LitAt> bool complementary_pair(int n, LitAt lit_at)
{
    bool res = false;
    for (int i = 0; i < n; i++) {
        const int lit = lit_at(i);
        Var *v = lit2var(lit);
        if (v->taut_mark == -lit) res = true;
        v->taut_mark = lit;
    }
    for (int i = 0; i < n; i++) lit2var(lit_at(i))->taut_mark = 0;
    return res;
}

// ---------------------------------------------------------------------------
// Clause trace (trace.cpp)

void trace_lits();
Clause *trace_clause(const IntStack &work);
void clause_stack_push(const Clause *c);
int clause_length(const Clause *c);
bool clause_tautological(const Clause *c);

// ---------------------------------------------------------------------------
// Trail flushing (trail.cpp)

void flush_trail();

// ---------------------------------------------------------------------------
// Backward-subsumption queue (backward.cpp)

void flush_queue(bool report);

// ---------------------------------------------------------------------------
// Equivalent literals (equivalences.cpp)

int eqres(bool report);

// ---------------------------------------------------------------------------
// Blocked clauses, blocked literals and variable elimination (elimination.cpp)

// Resolvent counts that rule an elimination out; an expansion cost that
// rules an expansion out is IMPOSSIBLE as well.
constexpr int TOO_MANY = INT_MAX - 1;  // a clause beyond the size limit
constexpr int IMPOSSIBLE = INT_MAX;    // a resolvent with an inner literal

// 1 when the marked clause is blocked on its literal lit: every resolvent on
// lit is tautological on a variable quantified at or outside lit's level.
// Inline because the hidden blocked clause test in backward.cpp runs it for
// every literal of every extended clause: called out of line from another
// file, it would make that loop reload the state it has loaded after each call.
inline int block_clause_aux(int lit)
{
    if (in_outer_block(lit)) return 0;
    const int level = order_of(lit);
    for (Node *p = lit2occ(-lit)->first; p; p = p->next) {
        const Clause *d = p->clause;
        if (d->size > opts.blkmax2size) return 0;
        bool clash = false;
        for (int i = 0; !clash && i < d->size; i++) {
            const int x = d->nodes[i].lit;
            if (x == -lit) continue;
            clash = order_of(x) <= level && marked(-x);
        }
        if (!clash) return 0;
    }
    return 1;
}

void elim();

// ---------------------------------------------------------------------------
// Universal expansion (expansion.cpp)

extern uint64_t guess_state;

int try_expand(int *best_cost);
void expand(int pivot, int best);
void settle_after_expansion();
void guess_expansions();

// ---------------------------------------------------------------------------
// Clause splitting (split.cpp)

void split();

// ---------------------------------------------------------------------------
// Tables (tables.cpp)

void enlarge_vars(int new_num_vars);
void allocate_tables(int n);

// ---------------------------------------------------------------------------
// Preprocessing (preprocess.cpp)

bool universal_left();
int preprocess();

}  // namespace tamis

#pragma GCC visibility pop
