// tamis: QBF preprocessing by units, pure literals, subsumption and
// strengthening, hidden and covered literal addition, equivalent literals,
// blocked clauses and literals, variable elimination, universal expansion and
// clause splitting; the remaining formula goes to DepQBF.
//
// All state lives at file scope: one job per process. Every name below is
// private to this translation unit; tamis.h is the whole interface.
//
// Invariants that every technique relies on:
// - a variable has occurrences only while it is FREE, and once the trail is
//   flushed every stored clause holds FREE variables only;
// - every stored clause of two or more literals is in exactly one watch list
//   (at one of its variables) and was queued for backward subsumption when it
//   was stored;
// - `remaining` counts the FREE variables, each scope's `free` its own;
// - `current_bytes` is the exact number of bytes allocated and not yet freed.
#include "tamis.h"

// The DepQBF header declares C functions without C linkage of its own.
extern "C" {
#include <qdpll/qdpll.h>
}

#include <cassert>
#include <cctype>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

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
// Options

struct Options {
    int help, depqbf, verbose, ignore, output, defaults, embedded, range, keep, force, quantify_all,
        partial_assignment, exp_mini, timeout, guess, split, bce, ble, eq, ve, exp, hte, cce, hbce, hble, strict,
        excess, axcess, fwmaxoccs, fwmax1size, fwmax2size, bwmaxoccs, bwmax1size, bwmax2size, blkmax1occs,
        blkmax2occs, blkmax1size, blkmax2size, elimoccs, elimsize, bound, htesteps, hteoccs, htesize;
};

Options opts;

struct Option {
    char letter;
    const char *name;
    int def, low, high;
    const char *description;
    int *value;
};

// `def` starts as the built-in default; tamis_set_option_val replaces it.
Option option_table[] = {
    {'h', "help", 0, 0, 1, "command line options summary", &opts.help},
    {'s', "depqbf", 1, 0, 1, "solve formula with DepQBF", &opts.depqbf},
    {'v', "verbose", 0, 0, 2, "set verbosity level", &opts.verbose},
    {'i', "ignore", 0, 0, 1, "ignore embedded options", &opts.ignore},
    {0, "output", 1, 0, 1, "do not print preprocessed CNF", &opts.output},
    {'d', "defaults", 0, 0, 1, "print command line option default values", &opts.defaults},
    {'e', "embedded", 0, 0, 1, "as '-d' but in embedded format", &opts.embedded},
    {'r', "range", 0, 0, 1, "print comand line option value ranges", &opts.range},
    {'k', "keep", 1, 0, 1, "keep original variable indices", &opts.keep},
    {'f', "force", 0, 0, 1, "force reading if clause number incorrect", &opts.force},
    {'q', "quantify-all", 1, 0, 1, "quantify all variables in output", &opts.quantify_all},
    {'m', "partial-assignment", 0, 0, 1, "show assignment of first quantifier block", &opts.partial_assignment},
    {'u', "exp-mini", 1, 0, 1, "miniscoping during expansion", &opts.exp_mini},
    {0, "timeout", 0, 0, INT_MAX, "set time limit", &opts.timeout},
    {0, "guess", 0, 0, INT_MAX, "guess random univ. expansions", &opts.guess},
    {0, "split", 512, 3, INT_MAX, "split long clauses of at least this length", &opts.split},
    {0, "bce", 1, 0, 1, "enable blocked clause elimination", &opts.bce},
    {0, "ble", 1, 0, 1, "enable blocked literal elimination", &opts.ble},
    {0, "eq", 1, 0, 1, "enable equivalent literal reasoning", &opts.eq},
    {0, "ve", 1, 0, 1, "enable variable elimination", &opts.ve},
    {0, "exp", 1, 0, 1, "enable variable expansion", &opts.exp},
    {0, "hte", 1, 0, 1, "enable hidden clause elimination", &opts.hte},
    {0, "cce", 1, 0, 1, "enable covered literal addition", &opts.cce},
    {0, "hbce", 1, 0, 1, "enable hidden blocked clause elimination", &opts.hbce},
    {0, "hble", 0, 0, 1, "enable asymmetrick blocked literal  elimination", &opts.hble},
    {'s', "strict", 0, 0, 1, "enforce strict variable elimination", &opts.strict},
    {0, "excess", 20, -INT_MAX, INT_MAX, "excess limit in variable elimination", &opts.excess},
    {0, "axcess", 2000, -INT_MAX, INT_MAX, "excess limit in variable expansion", &opts.axcess},
    {0, "fwmaxoccs", 32, 0, INT_MAX, "forward max occurrences", &opts.fwmaxoccs},
    {0, "fwmax1size", 32, 0, INT_MAX, "inner forward max clause size", &opts.fwmax1size},
    {0, "fwmax2size", 64, 0, INT_MAX, "outer forward max clause size", &opts.fwmax2size},
    {0, "bwmaxoccs", 16, 0, INT_MAX, "backward max occurrences", &opts.bwmaxoccs},
    {0, "bwmax1size", 16, 0, INT_MAX, "inner backward max clause size", &opts.bwmax1size},
    {0, "bwmax2size", 32, 0, INT_MAX, "outer backward max clause size", &opts.bwmax2size},
    {0, "blkmax1occs", 32, 0, INT_MAX, "inner max blocking lit occs", &opts.blkmax1occs},
    {0, "blkmax2occs", 16, 0, INT_MAX, "outer max blocking lit occs", &opts.blkmax2occs},
    {0, "blkmax1size", 32, 0, INT_MAX, "inner max blocked clause size", &opts.blkmax1size},
    {0, "blkmax2size", 16, 0, INT_MAX, "outer max blocked clause size", &opts.blkmax2size},
    {0, "elimoccs", 32, 0, INT_MAX, "max eliminated variable occs", &opts.elimoccs},
    {0, "elimsize", 32, 0, INT_MAX, "max eliminated clauses size", &opts.elimsize},
    {0, "bound", 1024, -1, INT_MAX, "bound for all bw/fw/block/elim limits", &opts.bound},
    {0, "htesteps", 64, 0, INT_MAX, "hte steps bound", &opts.htesteps},
    {0, "hteoccs", 32, 0, INT_MAX, "hte max occurrences size", &opts.hteoccs},
    {0, "htesize", 1024, 2, INT_MAX, "hte max clause size", &opts.htesize},
    {0, nullptr, 0, 0, 0, nullptr, nullptr},
};

// The twelve limits that `bound` overrides.
const char *const bounded_limits[] = {
    "fwmaxoccs",   "fwmax1size",  "fwmax2size",  "bwmaxoccs", "bwmax1size", "bwmax2size",
    "blkmax1occs", "blkmax2occs", "blkmax1size", "blkmax2size", "elimoccs", "elimsize",
};

// File-name options: only the name is stored.
char *qrat_file;

// ---------------------------------------------------------------------------
// Job state

int num_vars;
int remaining;
Var *vars;
uint64_t *fwsigs, *bwsigs;
Anchor *anchors;
int *dfsi_base, *mindfsi_base, *repr_base;  // indexed -num_vars..num_vars through the pointers below
int *dfsi, *mindfsi, *repr;

Scope *first_scope, *last_scope;
Scope *outer_block;  // the outermost block of the partial-assignment mode

Clause *first_clause, *last_clause;
int num_clauses;
int announced_clauses;
Clause *empty_clause;
Clause *queue;
int nqueue;

int elimidx;
int substituting;
int added_binary_clauses;
int last_added_binary_clauses;
int expmark;
int prefix_closed;
int declared_universal, declared_existential;

IntStack lits, stack, aux, hidden_vars;
// Copies of clauses for the clause trace, linked into nothing; freed at release.
Stack<Clause *> clause_stack;
// The clause trace stream. Nothing in the library opens it, so the trace
// stays unwritten unless a caller hands in a stream.
FILE *trace_file;
int *trail;
int next_on_trail, top_of_trail;
int *schedule;
int size_schedule;

QDPLL *qdpll;
size_t current_bytes, max_bytes;

// Clause iterator position.
Clause *iter_clause;
int iter_pos;

// Option iterator position.
int option_iterator;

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

Stats stats;

// ---------------------------------------------------------------------------
// Messages, time and memory

bool progress_pending;

void clear_progress_line()
{
    if (!progress_pending) return;
    fputc('\r', stdout);
    for (int i = 0; i < 70; ++i) fputc(' ', stdout);
    fputc('\r', stdout);
    progress_pending = false;
}

__attribute__((format(printf, 1, 2))) void msg(const char *fmt, ...)
{
    if (opts.verbose < 1) return;
    clear_progress_line();
    va_list ap;
    fputs("c [tamis] ", stdout);
    va_start(ap, fmt);
    vfprintf(stdout, fmt, ap);
    va_end(ap);
    fputc('\n', stdout);
    fflush(stdout);
}

__attribute__((format(printf, 1, 2))) void warn(const char *fmt, ...)
{
    va_list ap;
    fputs("c *tamis* ", stdout);
    va_start(ap, fmt);
    vfprintf(stdout, fmt, ap);
    va_end(ap);
    fputc('\n', stdout);
    fflush(stdout);
}

[[noreturn]] void die(const char *text)
{
    fflush(stdout);
    fputs("*** tamis: ", stderr);
    fputs(text, stderr);
    fputc('\n', stderr);
    fflush(stderr);
    exit(1);
}

double seconds()
{
    struct rusage u;
    if (getrusage(RUSAGE_SELF, &u)) return 0;
    double res = u.ru_utime.tv_sec + 1e-6 * u.ru_utime.tv_usec;
    res += u.ru_stime.tv_sec + 1e-6 * u.ru_stime.tv_usec;
    return res;
}

void inc_bytes(size_t bytes)
{
    current_bytes += bytes;
    if (current_bytes > max_bytes) max_bytes = current_bytes;
}

void dec_bytes(size_t bytes)
{
    assert(current_bytes >= bytes);
    current_bytes -= bytes;
}

void *new_bytes(size_t bytes)
{
    void *res = calloc(1, bytes ? bytes : 1);
    if (!res) die("out of memory");
    inc_bytes(bytes);
    return res;
}

void delete_bytes(void *ptr, size_t bytes)
{
    if (!ptr) return;
    dec_bytes(bytes);
    free(ptr);
}

// Grows or shrinks an array; new room is zeroed.
void *resize_bytes(void *ptr, size_t old_bytes, size_t new_bytes_count)
{
    void *res = realloc(ptr, new_bytes_count ? new_bytes_count : 1);
    if (!res) die("out of memory");
    if (new_bytes_count > old_bytes) {
        memset(static_cast<char *>(res) + old_bytes, 0, new_bytes_count - old_bytes);
        inc_bytes(new_bytes_count - old_bytes);
    } else {
        dec_bytes(old_bytes - new_bytes_count);
    }
    return res;
}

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

[[noreturn]] void alarm_handler(int)
{
    static const char text[] = "*** tamis: out of time\n";
    ssize_t ignored = write(STDERR_FILENO, text, sizeof text - 1);
    (void)ignored;
    _exit(1);
}

// ---------------------------------------------------------------------------
// Progress timer: a stand-alone run can show a counter that a long phase
// advances. Every tick rewrites one line, so the handler formats by hand and
// writes with write(2), which is safe inside a signal handler.

const char *progress_text;
const volatile int *progress_counter;
struct sigaction saved_alarm_action;
struct itimerval saved_progress_timer;
bool progress_installed;

void progress_handler(int)
{
    char line[80];
    int n = 0;
    const char prefix[] = "c [tamis] ";
    for (const char *p = prefix; *p && n < 69; p++) line[n++] = *p;
    for (const char *p = progress_text; p && *p && n < 69; p++) line[n++] = *p;
    if (n < 69) line[n++] = ' ';
    char digits[12];
    int d = 0;
    long value = progress_counter ? *progress_counter : 0;
    const bool negative = value < 0;
    if (negative) value = -value;
    do {
        digits[d++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value && d < 11);
    if (negative && n < 69) line[n++] = '-';
    while (d && n < 70) line[n++] = digits[--d];
    while (n < 70) line[n++] = ' ';
    line[n++] = '\r';
    ssize_t ignored = write(STDOUT_FILENO, line, n);
    (void)ignored;
    progress_pending = true;
}

// Shows "text counter" every 10 ms until clr_progress_handler.
void start_progress(const char *text, const volatile int *counter)
{
    if (progress_installed) return;
    progress_text = text;
    progress_counter = counter;
    fflush(stdout);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = progress_handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &action, &saved_alarm_action);
    struct itimerval tick;
    tick.it_interval.tv_sec = 0;
    tick.it_interval.tv_usec = 10000;
    tick.it_value = tick.it_interval;
    setitimer(ITIMER_REAL, &tick, &saved_progress_timer);
    progress_installed = true;
}

// Restores the handler and the timer that were in force, and erases the line.
void clr_progress_handler()
{
    if (!progress_installed) return;
    setitimer(ITIMER_REAL, &saved_progress_timer, nullptr);
    sigaction(SIGALRM, &saved_alarm_action, nullptr);
    progress_installed = false;
    progress_text = nullptr;
    progress_counter = nullptr;
    clear_progress_line();
    fflush(stdout);
}

// ---------------------------------------------------------------------------
// Helpers on variables and literals

Var *lit2var(int lit)
{
    assert(lit && abs(lit) <= num_vars);
    return vars + abs(lit);
}

Occs *lit2occ(int lit) { return lit2var(lit)->occs + (lit < 0); }

int deref(int lit)
{
    const int value = lit2var(lit)->value;
    return lit < 0 ? -value : value;
}

bool null_occurrences(int idx) { return !vars[idx].occs[0].count && !vars[idx].occs[1].count; }

bool universal(int lit) { return lit2var(lit)->scope->type < 0; }

bool existential(int lit) { return lit2var(lit)->scope->type > 0; }

int order_of(int lit) { return lit2var(lit)->scope->order; }

int occurrences(int lit) { return lit2occ(lit)->count; }

bool in_outer_block(int lit) { return opts.partial_assignment && lit2var(lit)->scope == outer_block; }

void mark_lit(int lit)
{
    Var *v = lit2var(lit);
    assert(!v->mark);
    v->mark = lit;
}

bool marked(int lit) { return lit2var(lit)->mark == lit; }

void unmark_lit(int lit)
{
    Var *v = lit2var(lit);
    if (v->mark == lit) v->mark = 0;
}

void submark_lit(int lit)
{
    Var *v = lit2var(lit);
    assert(!v->submark);
    v->submark = lit;
}

void unsubmark_lit(int lit)
{
    Var *v = lit2var(lit);
    assert(v->submark == lit);
    v->submark = 0;
}

void push_literal(int lit)
{
    assert(abs(lit) <= num_vars);
    push(lits, lit);
}

void tag_var(Var *v, int tag)
{
    assert(v->tag == FREE);
    assert(v->scope->free > 0);
    v->tag = tag;
    v->scope->free--;
}

bool empty_scope(const Scope *s) { return s->free == 0; }

uint64_t lit_sig(int lit) { return 1ull << ((static_cast<unsigned>(abs(lit)) * 100623947u) & 63u); }

bool trail_flushed() { return next_on_trail == top_of_trail; }

// ---------------------------------------------------------------------------
// Scopes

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
    if (!last_scope || last_scope->type < 0) return new_scope(1);
    return last_scope;
}

// ---------------------------------------------------------------------------
// Elimination schedule: binary min-heap on `score`

void heap_swap(int i, int j)
{
    const int a = schedule[i], b = schedule[j];
    schedule[i] = b;
    schedule[j] = a;
    vars[b].pos = i;
    vars[a].pos = j;
}

void up(int idx)
{
    int p = vars[idx].pos;
    assert(p >= 0 && schedule[p] == idx);
    while (p > 0) {
        const int parent = (p - 1) / 2;
        if (vars[schedule[parent]].score <= vars[idx].score) break;
        heap_swap(p, parent);
        p = parent;
    }
}

void down(int idx)
{
    int p = vars[idx].pos;
    assert(p >= 0 && schedule[p] == idx);
    for (;;) {
        const int left = 2 * p + 1;
        if (left >= size_schedule) break;
        int child = left;
        const int right = left + 1;
        if (right < size_schedule && vars[schedule[right]].score < vars[schedule[left]].score) child = right;
        if (vars[schedule[child]].score >= vars[idx].score) break;
        heap_swap(p, child);
        p = child;
    }
}

void push_schedule(int idx)
{
    assert(size_schedule < num_vars);
    assert(vars[idx].pos < 0);
    vars[idx].pos = size_schedule;
    schedule[size_schedule++] = idx;
    up(idx);
}

int pop_schedule()
{
    assert(size_schedule > 0);
    const int res = schedule[0];
    vars[res].pos = -1;
    const int last = schedule[--size_schedule];
    if (size_schedule > 0) {
        schedule[0] = last;
        vars[last].pos = 0;
        down(last);
    }
    return res;
}

// ---------------------------------------------------------------------------
// Units, pure literals and zombies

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

bool may_retire(int idx)
{
    return !substituting && vars[idx].tag == FREE && !vars[idx].value;
}

void unet(int lit)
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

void unate(int lit)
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

// ---------------------------------------------------------------------------
// Clause store

void update_score(int idx)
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

uint64_t sig_of_lits()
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

bool lookup_marked(int lit)
{
    const Var *v = lit2var(lit);
    return (lit > 0 ? v->lookup_pos : v->lookup_neg) == lit;
}

void lookup_unmark_lits()
{
    for (int i = 0; i < lits.count; i++) {
        Var *v = lit2var(lits.data[i]);
        v->lookup_pos = v->lookup_neg = 0;
    }
}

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
            const int value = deref(lit);
            if (value > 0) {
                res = 1;
            } else if (value == 0) {
                Var *v = lit2var(lit);
                if (v->mark == lit) continue;
                v->mark = lit;
                lits.data[j++] = lit;
            }
        }
        for (int i = 0; i < j; i++) lit2var(lits.data[i])->mark = 0;
        if (!res) lits.count = j;
    }
    return res;
}

void enqueue(Clause *c)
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

void watch_clause(Clause *c)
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

void unwatch_clause(Clause *c)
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

void mark_lits()
{
    for (int i = 0; i < lits.count; i++) mark_lit(lits.data[i]);
}

void unmark_lits()
{
    for (int i = 0; i < lits.count; i++) lit2var(lits.data[i])->mark = 0;
}

bool all_marked(const Clause *d)
{
    for (int i = 0; i < d->size; i++)
        if (!marked(d->nodes[i].lit)) return false;
    return true;
}

// Walks the watched clauses that may lie inside the marked clause in `lits`
// (both signature filters passed, at most max_size literals) until visit
// answers non-zero, and returns that answer.
template <class Visit>
int forward_candidates(uint64_t sig, int max_size, long long &lookups, long long &hits, Visit visit)
{
    for (int i = 0; i < lits.count; i++) {
        const int idx = abs(lits.data[i]);
        lookups++;
        if (!(fwsigs[idx] & sig)) {
            hits++;
            continue;
        }
        if (anchors[idx].count > opts.fwmaxoccs) continue;
        for (Clause *d = anchors[idx].first; d; d = d->watch.next) {
            if (d->size > max_size || d->size > lits.count) continue;
            if (d->sig & ~sig) {
                hits++;
                continue;
            }
            if (const int res = visit(d)) return res;
        }
    }
    return 0;
}

bool forward_subsumed()
{
    mark_lits();
    const int res = forward_candidates(sig_of_lits(), INT_MAX, stats.fw1_lookups, stats.fw1_hits,
                                       [](const Clause *d) { return all_marked(d) ? 1 : 0; });
    unmark_lits();
    return res;
}

// Self-subsuming resolution with a stored clause D = (R u) on the new clause
// (R' -u), R a subset of R': -u is removed; repeated until nothing applies.
void forward_strengthen()
{
    for (;;) {
        mark_lits();
        const int removed =
            forward_candidates(sig_of_lits(), opts.fwmax1size, stats.fw2_lookups, stats.fw2_hits, [](const Clause *d) {
                int unmarked = 0, other = 0;
                for (int k = 0; unmarked < 2 && k < d->size; k++) {
                    const int lit = d->nodes[k].lit;
                    if (marked(lit)) continue;
                    unmarked++;
                    other = lit;
                }
                return unmarked == 1 && marked(-other) ? -other : 0;
            });
        unmark_lits();
        if (!removed) break;
        int j = 0;
        for (int i = 0; i < lits.count; i++)
            if (lits.data[i] != removed) lits.data[j++] = lits.data[i];
        lits.count = j;
        stats.fw_strengthened++;
    }
}

void forall_reduce_clause()
{
    int max_order = 0;
    for (int i = 0; i < lits.count; i++)
        if (existential(lits.data[i]) && order_of(lits.data[i]) > max_order) max_order = order_of(lits.data[i]);
    int j = 0;
    for (int i = 0; i < lits.count; i++) {
        const int lit = lits.data[i];
        if (universal(lit) && order_of(lit) >= max_order) {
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

Clause *new_clause(int size)
{
    const size_t bytes = sizeof(Clause) + static_cast<size_t>(size) * sizeof(Node);
    Clause *c = static_cast<Clause *>(new_bytes(bytes));
    c->size = size;
    return c;
}

void free_clause(Clause *c) { delete_bytes(c, sizeof(Clause) + static_cast<size_t>(c->size) * sizeof(Node)); }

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

// ---------------------------------------------------------------------------
// Clause trace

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
template <class LitAt> Clause *detached_clause(int n, LitAt lit_at)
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

// ---------------------------------------------------------------------------
// Trail flushing

void flush_trail()
{
    while (!empty_clause && next_on_trail < top_of_trail) {
        const int t = trail[next_on_trail++];
        for (Node *p = lit2occ(-t)->first, *next; p; p = next) {
            next = p->next;
            Clause *d = p->clause;
            assert(!lits.count);
            bool found = false;
            for (int i = 0; i < d->size; i++) {
                const int lit = d->nodes[i].lit;
                if (lit == -t)
                    found = true;
                else
                    push_literal(lit);
            }
            assert(found);
            (void)found;
            if (lookup_clause())
                lits.count = 0;
            else
                add_unless_trivial();
            delete_clause(d);
        }
        assert(!lit2occ(-t)->count);
        Clause *unit = nullptr;
        for (Node *p = lit2occ(t)->first, *next; p; p = next) {
            next = p->next;
            if (p->clause->size == 1) {
                unit = p->clause;
                continue;
            }
            delete_clause(p->clause);
        }
        if (unit) delete_clause(unit);
        assert(!lit2occ(t)->count);
    }
    if (empty_clause) {
        for (Clause *c = first_clause, *next; c; c = next) {
            next = c->next;
            if (c == empty_clause) continue;
            delete_clause(c);
            stats.bw_subsumed++;
        }
        for (int idx = 1; idx <= num_vars; idx++) {
            assert(null_occurrences(idx));
            if (vars[idx].tag == FREE) zombie(idx);
        }
    }
    next_on_trail = top_of_trail;
}

// ---------------------------------------------------------------------------
// Scope summaries

void log_declared_scopes()
{
    if (opts.verbose < 1) return;
    clear_progress_line();
    fputs("c [tamis] ", stdout);
    for (Scope *s = first_scope; s; s = s->inner) {
        int n = 0;
        for (int idx = s->first; idx; idx = vars[idx].next) n++;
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

// ---------------------------------------------------------------------------
// Backward-subsumption queue with hidden and covered literal addition

int block_clause_aux(int lit);

int least_occurring_lit_except(const Clause *k, int except)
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

void backward_strengthen(Clause *d, int t)
{
    assert(!lits.count);
    for (int i = 0; i < d->size; i++)
        if (d->nodes[i].lit != t) push_literal(d->nodes[i].lit);
    add_unless_trivial();
    delete_clause(d);
    stats.bw_strengthened++;
}

void unmark_stack()
{
    for (int i = 0; i < stack.count; i++) unmark_lit(stack.data[i]);
}

void push_marked(int lit)
{
    push(stack, lit);
    mark_lit(lit);
}

// Hidden literal addition for the stacked literal h of the extended clause E
// (the marked stack). Returns true when a clause inside E was found.
bool hidden_literal_addition(const Clause *k, int h)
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
bool covered_literal_addition(int h)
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
bool hidden_blocked(Clause *k, bool covered)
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
int match_against(const Clause *d, const Clause *k, bool allow_clash, int *clash)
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

void submark_clause(const Clause *k)
{
    for (int i = 0; i < k->size; i++) submark_lit(k->nodes[i].lit);
}

void unsubmark_clause(const Clause *k)
{
    for (int i = 0; i < k->size; i++) unsubmark_lit(k->nodes[i].lit);
}

void add_bwsig(const Clause *k)
{
    for (int i = 0; i < k->size; i++) bwsigs[abs(k->nodes[i].lit)] |= k->sig;
}

// Backward subsumption and self-subsuming strengthening with K.
void backward(Clause *k)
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

// ---------------------------------------------------------------------------
// Equivalent literals

// The representative of a component is its first literal in this order.
bool lit_precedes(int a, int b)
{
    const int oa = order_of(a), ob = order_of(b);
    if (oa != ob) return oa < ob;
    if (abs(a) != abs(b)) return abs(a) < abs(b);
    return a > 0 && b < 0;
}

template <class F> void for_each_successor(int x, F f)
{
    for (Node *p = lit2occ(-x)->first; p; p = p->next) {
        const Clause *d = p->clause;
        if (d->size != 2) continue;
        f(d->nodes[0].lit == -x ? d->nodes[1].lit : d->nodes[0].lit);
    }
}

int subst_clause(Clause *d)
{
    assert(!lits.count);
    bool changed = false;
    for (int i = 0; i < d->size; i++) {
        const int lit = d->nodes[i].lit;
        int r = repr[lit];
        assert(r);
        if (opts.partial_assignment && in_outer_block(r)) r = lit;
        if (r != lit) changed = true;
        push_literal(r);
    }
    if (!changed) {
        lits.count = 0;
        return 0;
    }
    add_unless_trivial();
    return 1;
}

void subst()
{
    for (int j = 1; j <= num_vars; j++) {
        const int r = repr[j];
        if (!r || r == j) continue;
        if (opts.partial_assignment && in_outer_block(r)) continue;
        assert(vars[j].tag == FREE);
        tag_var(vars + j, SUBSTITUTED);
        remaining--;
        stats.substituted++;
    }
    substituting = 1;
    Clause *last = last_clause;
    for (Clause *c = first_clause, *next; c && !empty_clause; c = next) {
        next = c->next;
        const bool done = c == last;
        if (subst_clause(c)) delete_clause(c);
        if (done) break;
    }
    substituting = 0;
    flush_trail();
}

int eqres(bool report)
{
    if (!opts.eq || added_binary_clauses == last_added_binary_clauses) return 0;
    last_added_binary_clauses = added_binary_clauses;
    assert(!empty_clause);
    assert(trail_flushed());
    assert(!nqueue);
    const double start = seconds();
    stats.eq_runs++;
    int count = 0;
    int visits = 0;
    assert(!lits.count && !stack.count);
    for (int pass = 0; pass < 2 && !empty_clause; pass++) {
        for (int k = 1; k <= num_vars && !empty_clause; k++) {
            const int r = pass == 0 ? -(num_vars + 1 - k) : k;
            if (vars[abs(r)].tag != FREE || dfsi[r]) continue;
            push(lits, r);
            while (lits.count) {
                int x = pop(lits);
                if (x) {
                    if (dfsi[x]) continue;
                    push(stack, x);
                    push(lits, x);
                    push(lits, 0);
                    assert(visits < INT_MAX - 1);
                    dfsi[x] = mindfsi[x] = ++visits;
                    for_each_successor(x, [](int y) {
                        if (!dfsi[y]) push(lits, y);
                    });
                    continue;
                }
                x = pop(lits);
                int m = mindfsi[x];
                for_each_successor(x, [&m](int y) {
                    if (mindfsi[y] < m) m = mindfsi[y];
                });
                mindfsi[x] = m;
                if (m < dfsi[x]) continue;
                int bottom = stack.count - 1;
                while (stack.data[bottom] != x) bottom--;
                int h = 0, p = 0;
                for (int i = bottom; i < stack.count; i++) {
                    const int y = stack.data[i];
                    if (universal(y) && (!h || lit_precedes(h, y))) h = y;
                    if (!p || lit_precedes(y, p)) p = y;
                }
                if (!empty_clause) {
                    for (int i = bottom; i < stack.count; i++) {
                        const int y = stack.data[i];
                        repr[y] = p;
                        mindfsi[y] = INT_MAX;
                        if ((h && h != y && order_of(h) >= order_of(y)) || y == -p) add_empty_clause();
                        if (y != p) count++;
                        if (empty_clause) break;
                    }
                }
                stack.count = bottom;
            }
            if (empty_clause) {
                stack.count = 0;
                lits.count = 0;
            }
        }
    }
    assert(empty_clause || !(count & 1));
    if (!empty_clause && count > 0) subst();
    for (int lit = -num_vars; lit <= num_vars; lit++) dfsi[lit] = mindfsi[lit] = repr[lit] = 0;
    const double elapsed = seconds() - start;
    stats.eq_time += elapsed;
    if (report || opts.verbose > 1) {
        msg("found %d equivalent variables in round %d in %.1f seconds", count / 2, stats.eq_runs, elapsed);
        log_pruned_scopes();
    }
    if (empty_clause) flush_trail();
    assert(!lits.count && !stack.count);
    return count;
}

// ---------------------------------------------------------------------------
// Blocked clauses, blocked literals and variable elimination

// 1 when the marked clause is blocked on its literal lit: every resolvent on
// lit is tautological on a variable quantified at or outside lit's level.
int block_clause_aux(int lit)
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

void mark_clause(const Clause *k)
{
    for (int i = 0; i < k->size; i++) mark_lit(k->nodes[i].lit);
}

void unmark_clause(const Clause *k)
{
    for (int i = 0; i < k->size; i++) lit2var(k->nodes[i].lit)->mark = 0;
}

void block_clauses(int lit)
{
    if (in_outer_block(lit)) return;
    if (existential(lit) ? !opts.bce : !opts.ble) return;
    if (occurrences(lit) > opts.blkmax2occs) return;
    for (Node *p = lit2occ(lit)->first, *next; p && trail_flushed(); p = next) {
        next = p->next;
        Clause *k = p->clause;
        if (k->size > opts.blkmax1size || occurrences(-lit) > opts.blkmax1occs) continue;
        mark_clause(k);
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

void resolve_away(int idx)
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

constexpr int TOO_MANY = INT_MAX - 1;  // a clause beyond the size limit
constexpr int IMPOSSIBLE = INT_MAX;    // a resolvent with an inner literal

void try_to_resolve_away(int idx, int limit)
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
    if (!assigned && n <= limit) {
        if (nonstrict) stats.nonstrict++;
        resolve_away(idx);
    }
    elimidx = 0;
}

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

// ---------------------------------------------------------------------------
// Universal expansion

void enlarge_vars(int new_num_vars);

void recompute_blocks()
{
    for (Scope *s = first_scope; s; s = s->inner) s->merged_order = s->order;
    for (Scope *p = first_scope; p;) {
        Scope *q = p;
        for (Scope *r = p->inner; r && (empty_scope(r) || r->type == p->type); r = r->inner) q = r;
        for (Scope *s = p; s != q; s = s->inner) s->merged_order = q->order;
        p = q->inner;
    }
}

void unmark_expansion_stack()
{
    for (int i = 0; i < stack.count; i++) vars[stack.data[i]].mark = 0;
}

int expand_cost_trav(int pivot, int limit)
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

// ---------------------------------------------------------------------------
// Clause splitting

void split()
{
    if (!first_clause) return;
    const double start = seconds();
    const int limit = opts.split;
    int long_clauses = 0, new_vars = 0, pieces = 0, largest = 0;
    for (Clause *c = first_clause; c; c = c->next) {
        if (c->size > largest) largest = c->size;
        if (c->size <= limit) continue;
        int rest = c->size - (limit - 1);
        int middle = 0;
        while (rest > limit - 1) {
            rest -= limit - 2;
            middle++;
        }
        long_clauses++;
        new_vars += middle + 1;
        pieces += middle + 2;
    }
    if (!long_clauses) {
        msg("largest clause size is %d so no need to split any clause", largest);
        return;
    }
    msg("splitting %d clauses using %d variables into %d clauses", long_clauses, new_vars, pieces);
    const int base = num_vars;
    enlarge_vars(base + new_vars);
    for (int i = 1; i <= new_vars; i++) add_var(innermost_existential_scope(), base + i);
    int next_var = base + 1;
    for (Clause *c = first_clause, *next; c; c = next) {
        next = c->next;
        if (c->size <= limit) continue;
        int i = 0;
        assert(!lits.count);
        while (i < limit - 1) push_literal(c->nodes[i++].lit);
        push_literal(-next_var);
        int ok = !trivial_clause();
        assert(ok);
        add_clause();
        while (c->size - i > limit - 1) {
            push_literal(next_var++);
            for (int j = 0; j < limit - 2; j++) push_literal(c->nodes[i++].lit);
            push_literal(-next_var);
            ok = !trivial_clause();
            assert(ok);
            add_clause();
        }
        push_literal(next_var++);
        while (i < c->size) push_literal(c->nodes[i++].lit);
        ok = !trivial_clause();
        assert(ok);
        (void)ok;
        add_clause();
        if (next == nullptr) next = c->next;
        delete_clause(c);
    }
    assert(next_var == base + new_vars + 1);
    flush_trail();
    if (!empty_clause) flush_queue(false);
    stats.split_time += seconds() - start;
}

// ---------------------------------------------------------------------------
// Tables

void enlarge_vars(int new_num_vars)
{
    assert(new_num_vars >= num_vars);
    assert(trail_flushed());
    const size_t old_n = static_cast<size_t>(num_vars) + 1, new_n = static_cast<size_t>(new_num_vars) + 1;
    vars = resize_array(vars, old_n, new_n);
    fwsigs = resize_array(fwsigs, old_n, new_n);
    bwsigs = resize_array(bwsigs, old_n, new_n);
    anchors = resize_array(anchors, old_n, new_n);
    // The per-literal tables are all zero outside equivalence reasoning.
    delete_array(dfsi_base, 2 * old_n - 1);
    delete_array(mindfsi_base, 2 * old_n - 1);
    delete_array(repr_base, 2 * old_n - 1);
    dfsi_base = new_array<int>(2 * new_n - 1);
    mindfsi_base = new_array<int>(2 * new_n - 1);
    repr_base = new_array<int>(2 * new_n - 1);
    dfsi = dfsi_base + new_num_vars;
    mindfsi = mindfsi_base + new_num_vars;
    repr = repr_base + new_num_vars;
    trail = resize_array(trail, static_cast<size_t>(num_vars), static_cast<size_t>(new_num_vars));
    schedule = resize_array(schedule, static_cast<size_t>(num_vars), static_cast<size_t>(new_num_vars));
    for (int idx = num_vars + 1; idx <= new_num_vars; idx++) {
        vars[idx].pos = -1;
        vars[idx].mapped = idx;
    }
    remaining += new_num_vars - num_vars;
    num_vars = new_num_vars;
}

void allocate_tables(int n)
{
    num_vars = n;
    remaining = n;
    const size_t count = static_cast<size_t>(n) + 1;
    vars = new_array<Var>(count);
    fwsigs = new_array<uint64_t>(count);
    bwsigs = new_array<uint64_t>(count);
    anchors = new_array<Anchor>(count);
    dfsi_base = new_array<int>(2 * count - 1);
    mindfsi_base = new_array<int>(2 * count - 1);
    repr_base = new_array<int>(2 * count - 1);
    dfsi = dfsi_base + n;
    mindfsi = mindfsi_base + n;
    repr = repr_base + n;
    trail = new_array<int>(static_cast<size_t>(n));
    schedule = new_array<int>(static_cast<size_t>(n));
    for (int idx = 0; idx <= n; idx++) {
        vars[idx].pos = -1;
        vars[idx].mapped = idx;
    }
}

Option *find_option(const char *name, size_t length)
{
    for (Option *p = option_table; p->name; p++)
        if (strlen(p->name) == length && !strncmp(p->name, name, length)) return p;
    return nullptr;
}

// Gives the named option its default again; false for an unknown name.
bool reinit_opt(const char *name)
{
    Option *p = find_option(name, strlen(name));
    if (!p) return false;
    *p->value = p->def;
    return true;
}

// A bound of -1 leaves each of the twelve limits at its own default.
void apply_bound()
{
    for (const char *name : bounded_limits) {
        if (opts.bound < 0)
            reinit_opt(name);
        else
            *find_option(name, strlen(name))->value = opts.bound;
    }
}

void init_opts()
{
    for (Option *p = option_table; p->name; p++) {
        assert(p->low <= p->def && p->def <= p->high);
        *p->value = p->def;
    }
    apply_bound();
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
    if (!first_scope->first && first_scope->inner) outer_block = first_scope->inner;
    msg("%d universal, %d existential variables (%d implicit)", declared_universal, num_vars - declared_universal,
        implicit);
    log_declared_scopes();
}

int map_lit(int lit)
{
    const int mapped = lit2var(lit)->mapped;
    assert(mapped);
    return lit < 0 ? -mapped : mapped;
}

// Renumbers the FREE variables 1, 2, ... (stand-alone use without `keep`).
void renumber()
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

void build_depqbf()
{
    if (qdpll) return;
    qdpll = qdpll_create();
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

void release_job()
{
    for (Clause *c = first_clause, *next; c; c = next) {
        next = c->next;
        free_clause(c);
    }
    for (Scope *s = first_scope, *next; s; s = next) {
        next = s->inner;
        delete_array(s, 1);
    }
    for (int i = 0; i < clause_stack.count; i++) free_clause(clause_stack.data[i]);
    release(clause_stack);
    release(lits);
    release(stack);
    release(aux);
    release(hidden_vars);
    const size_t count = static_cast<size_t>(num_vars) + 1;
    delete_array(vars, count);
    delete_array(fwsigs, count);
    delete_array(bwsigs, count);
    delete_array(anchors, count);
    delete_array(dfsi_base, 2 * count - 1);
    delete_array(mindfsi_base, 2 * count - 1);
    delete_array(repr_base, 2 * count - 1);
    delete_array(trail, static_cast<size_t>(num_vars));
    delete_array(schedule, static_cast<size_t>(num_vars));
    if (qrat_file) {
        delete_array(qrat_file, strlen(qrat_file) + 1);
    }
    if (qdpll) {
        qdpll_delete(qdpll);
        qdpll = nullptr;
    }
    num_vars = 0;
}

void reset_job()
{
    remaining = 0;
    dfsi = mindfsi = repr = nullptr;
    first_scope = last_scope = outer_block = nullptr;
    first_clause = last_clause = nullptr;
    num_clauses = announced_clauses = 0;
    empty_clause = nullptr;
    queue = nullptr;
    nqueue = 0;
    elimidx = substituting = 0;
    added_binary_clauses = last_added_binary_clauses = 0;
    expmark = 0;
    prefix_closed = 0;
    declared_universal = declared_existential = 0;
    next_on_trail = top_of_trail = 0;
    size_schedule = 0;
    current_bytes = max_bytes = 0;
    iter_clause = nullptr;
    iter_pos = 0;
    trace_file = nullptr;
    memset(&stats, 0, sizeof stats);
    guess_state = 0x9e3779b97f4a7c15ULL;
}

void start_job(int n, int m)
{
    signal(SIGALRM, alarm_handler);
    announced_clauses = m;
    allocate_tables(n);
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

bool universal_left()
{
    for (const Scope *s = first_scope; s; s = s->inner)
        if (s->type < 0 && s->free) return true;
    return false;
}

// The verdict the clause database shows by itself: 20 with the empty clause,
// 10 without any clause, else 0.
int database_verdict() { return empty_clause ? 20 : !num_clauses ? 10 : 0; }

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

// One option word applied: 1 when it was an option.
int parse_long_opt(const char *word)
{
    if (!strcmp(word, "-n")) {
        opts.output = 0;
        return 1;
    }
    if (word[0] == '-' && word[1] && word[1] != '-' && !word[2]) {
        for (Option *p = option_table; p->name; p++) {
            if (p->letter != word[1]) continue;
            if (*p->value == p->high)
                warn("ignoring '-%c' (maximum value %d reached)", word[1], p->high);
            else
                ++*p->value;
            return 1;
        }
        return 0;
    }
    if (word[0] != '-' || word[1] != '-') return 0;
    const char *text = word + 2;
    if (!strncmp(text, "qrat=", 5)) {
        if (qrat_file) delete_array(qrat_file, strlen(qrat_file) + 1);
        qrat_file = new_array<char>(strlen(text + 5) + 1);
        strcpy(qrat_file, text + 5);
        return 1;
    }
    Option *p = nullptr;
    int value = 0;
    if (!strncmp(text, "no-", 3) && (p = find_option(text + 3, strlen(text + 3)))) {
        value = p->low;
    } else if (const char *eq = strchr(text, '=')) {
        p = find_option(text, static_cast<size_t>(eq - text));
        if (!p) return 0;
        const char *digits = eq + 1;
        const bool negative = *digits == '-';
        if (negative) digits++;
        if (!*digits) return 0;
        long long parsed = 0;
        for (const char *c = digits; *c; c++) {
            if (!isdigit(static_cast<unsigned char>(*c))) return 0;
            if (parsed <= INT_MAX) parsed = parsed * 10 + (*c - '0');
        }
        if (negative) parsed = -parsed;
        if (parsed < p->low) {
            warn("capping '--%s' with minimum value %d", text, p->low);
            parsed = p->low;
        } else if (parsed > p->high) {
            warn("capping '--%s' with maximum value %d", text, p->high);
            parsed = p->high;
        }
        value = static_cast<int>(parsed);
    } else {
        p = find_option(text, strlen(text));
        if (!p) return 0;
        value = *p->value == p->high ? p->high : *p->value + 1;
    }
    *p->value = value;
    if (p->value == &opts.bound) apply_bound();
    return 1;
}

void list_usage()
{
    size_t longest = 0;
    for (const Option *p = option_table; p->name; p++)
        if (strlen(p->name) > longest) longest = strlen(p->name);
    printf("usage: tamis [<option> ...] [<in> [<out>]]\n"
           "\n"
           "where <option> is one of the following:\n"
           "\n"
           "-n              do not print the preprocessed formula\n"
           "--<opt>=<v>     set option <opt> to <v> (also embedded in comments before the header)\n"
           "--no-<opt>      set option <opt> to its minimum\n"
           "--<opt>         raise option <opt> by one\n"
           "\n");
    for (const Option *p = option_table; p->name; p++) {
        char head[128];
        if (p->letter)
            snprintf(head, sizeof head, "-%c | --%s=<v>", p->letter, p->name);
        else
            snprintf(head, sizeof head, "     --%s=<v>", p->name);
        printf("%-*s %s (default %d)\n", static_cast<int>(longest + 8 + 8), head, p->description, p->def);
    }
    char head[128];
    snprintf(head, sizeof head, "     --%s=<f>", "qrat");
    printf("%-*s %s (output <f>)\n", static_cast<int>(longest + 8 + 8), head, "generate QRAT trace");
}

// The options after `range` in the table: those a file may embed.
const Option *after_range()
{
    const Option *p = option_table;
    while (p->value != &opts.range) p++;
    return p + 1;
}

// ---------------------------------------------------------------------------
// Stand-alone reader

struct Reader {
    FILE *file;
    int line;
    int ch;

    int next()
    {
        ch = getc(file);
        if (ch == '\n') line++;
        return ch;
    }
};

bool is_option_char(int ch) { return isalnum(ch) || ch == '-'; }

// Reads an embedded option from a comment line; the reader stands on '-'.
void read_embedded_option(Reader &r, int *count)
{
    char buffer[256];
    size_t n = 0;
    while (r.ch != EOF && (is_option_char(r.ch) || r.ch == '=')) {
        if (n + 1 < sizeof buffer) buffer[n++] = static_cast<char>(r.ch);
        if (r.ch == '=') {
            r.next();
            if (r.ch == '-' && n + 1 < sizeof buffer) {
                buffer[n++] = '-';
                r.next();
            }
            while (isdigit(r.ch)) {
                if (n + 1 < sizeof buffer) buffer[n++] = static_cast<char>(r.ch);
                r.next();
            }
            break;
        }
        r.next();
    }
    buffer[n] = 0;
    if (r.ch != EOF && r.ch != '\n' && r.ch != ' ' && r.ch != '\t' && r.ch != '\r') {
        warn("unexpected character 0x%02x after embedded option: %s", r.ch, buffer);
        return;
    }
    if (parse_long_opt(buffer)) {
        msg("embedded option: %s", buffer);
        (*count)++;
    } else {
        warn("invalid embedded option: %s", buffer);
    }
}

void skip_line(Reader &r)
{
    while (r.ch != '\n' && r.ch != EOF) r.next();
}

bool read_int(Reader &r, int *res)
{
    int sign = 1;
    if (r.ch == '-') {
        sign = -1;
        r.next();
    }
    if (!isdigit(r.ch)) return false;
    long long value = 0;
    while (isdigit(r.ch)) {
        value = value * 10 + (r.ch - '0');
        if (value > INT_MAX) return false;
        r.next();
    }
    *res = static_cast<int>(sign * value);
    return true;
}

void skip_blanks(Reader &r)
{
    while (r.ch == ' ' || r.ch == '\t' || r.ch == '\r' || r.ch == '\n') r.next();
}

}  // namespace

// ---------------------------------------------------------------------------
// Library interface

extern "C" {

void tamis_init(int n, int m)
{
    assert(n > 0);
    assert(m > 0);
    init_opts();
    opts.keep = 1;
    start_job(n, m);
}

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
    if (!first_scope) new_scope(1);
    Scope *s = last_scope->type == type ? last_scope : new_scope(type);
    add_var(s, abs(lit));
    if (type < 0)
        declared_universal++;
    else
        declared_existential++;
}

void tamis_add(int lit)
{
    close_prefix();
    assert(abs(lit) <= num_vars);
    if (lit) {
        push_literal(lit);
        return;
    }
    announced_clauses--;
    add_unless_trivial();
}

int tamis_preprocess(void)
{
    if (!prefix_closed) {
        msg("no clauses given");
        return 10;
    }
    return preprocess();
}

int tamis_solve(void)
{
    if (!opts.depqbf) return 0;
    const double start = seconds();
    msg("solving with DepQBF");
    build_depqbf();
    const QDPLLResult r = qdpll_sat(qdpll);
    const int res = r == QDPLL_RESULT_SAT ? 10 : r == QDPLL_RESULT_UNSAT ? 20 : 0;
    if (opts.partial_assignment) {
        for (int idx = 1; idx <= num_vars; idx++) {
            Var *v = vars + idx;
            if (v->scope->order != 0 || v->tag != FREE) continue;
            const QDPLLAssignment a = qdpll_get_value(qdpll, map_lit(idx));
            tag_var(v, SOLVED);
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
    if (!opts.partial_assignment || var > num_vars || vars[var].scope != outer_block) return 0;
    const Var *v = vars + var;
    if (v->tag == FREE) return 0;
    if (v->tag == ZOMBIE) return 1;
    return v->value > 0 ? 1 : 2;
}

void tamis_release(void)
{
    release_job();
    assert(getenv("LEAK") || current_bytes == 0);
    reset_job();
}

int tamis_set_option_val(const char *name, int value)
{
    Option *p = find_option(name, strlen(name));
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
    fprintf(file, "p cnf %d %d\n", mapped, num_clauses);
    if (universal_left() || opts.quantify_all) {
        int type = 0;
        bool leading = true;
        for (const Scope *s = first_scope; s; s = s->inner) {
            if (!s->free) continue;
            if (leading && s->type > 0 && !opts.quantify_all) continue;
            leading = false;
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

int tamis_parse_file(const char *path)
{
    const double start = seconds();
    init_opts();
    Reader r{fopen(path, "r"), 1, 0};
    if (!r.file) {
        warn("can not read '%s'", path);
        return 0;
    }
    msg("reading %s", path);
    int embedded = 0;
    bool ok = false;
    int n = 0, m = 0;
    r.next();
    for (;;) {
        skip_blanks(r);
        if (r.ch != 'c') break;
        r.next();
        while (r.ch == ' ' || r.ch == '\t') r.next();
        if (r.ch == '-' && !opts.ignore)
            read_embedded_option(r, &embedded);
        skip_line(r);
    }
    if (opts.verbose >= 1) {
        if (opts.ignore) {
            msg("disabled parsing and ignored embedded options");
        } else {
            msg("finished parsing %d embedded options", embedded);
            msg("listing final option values:");
            for (const Option *p = option_table; p->name; p++) printf("c [tamis] --%s=%d\n", p->name, *p->value);
            if (qrat_file) printf("c [tamis] --%s=%s\n", "qrat", qrat_file);
        }
    }
    const char *header = "p cnf ";
    bool header_ok = true;
    for (const char *h = header; *h && header_ok; h++, r.next()) header_ok = r.ch == *h;
    header_ok = header_ok && read_int(r, &n) && n >= 0 && r.ch == ' ';
    if (header_ok) {
        r.next();
        header_ok = read_int(r, &m) && m >= 0;
    }
    while (header_ok && (r.ch == ' ' || r.ch == '\t' || r.ch == '\r')) r.next();
    header_ok = header_ok && (r.ch == '\n' || r.ch == EOF);
    if (header_ok) {
        msg("found header 'p cnf %d %d'", n, m);
        start_job(n, m);
        int clauses = 0, literals = 0;
        bool syntax_error = false;
        bool in_clauses = false;
        for (;;) {
            skip_blanks(r);
            if (r.ch == EOF) break;
            if (r.ch == 'c') {
                skip_line(r);
                continue;
            }
            if (!in_clauses && (r.ch == 'a' || r.ch == 'e')) {
                const int sign = r.ch == 'a' ? -1 : 1;
                r.next();
                for (;;) {
                    skip_blanks(r);
                    int v;
                    if (!read_int(r, &v) || v < 0 || v > num_vars || (v && vars[v].scope)) {
                        syntax_error = true;
                        break;
                    }
                    if (!v) break;
                    tamis_quantify(sign * v);
                }
                if (syntax_error) break;
                continue;
            }
            int lit;
            if (!read_int(r, &lit) || abs(lit) > num_vars) {
                syntax_error = true;
                break;
            }
            in_clauses = true;
            close_prefix();
            if (lit) {
                push_literal(lit);
                literals++;
                continue;
            }
            if (++clauses > m && !opts.force) {
                syntax_error = true;
                break;
            }
            add_unless_trivial();
        }
        if (!syntax_error && lits.count) syntax_error = true;
        if (!syntax_error && clauses < m && !opts.force) syntax_error = true;
        ok = !syntax_error;
        if (ok) msg("read %d literals in %.1f seconds", literals, seconds() - start);
    }
    fclose(r.file);
    if (header_ok) close_prefix();
    stats.parse_time += seconds() - start;
    return ok;
}

void tamis_stats(void)
{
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
    if (lit && abs(lit) <= num_vars && vars[abs(lit)].tag == FREE) qdpll_assume(qdpll, map_lit(lit));
}

void tamis_reset_assumptions(void)
{
    if (qdpll) qdpll_reset(qdpll);
}

}  // extern "C"
