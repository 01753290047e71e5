// Job state: the process-wide state that internal.hpp declares and documents,
// defined here once, and the start, release and reset of a job.
#include "internal.hpp"

#include <csignal>

namespace tamis {

int num_vars;
int remaining;
Var *vars;
uint64_t *fwsigs, *bwsigs;
Anchor *anchors;
int *dfsi_base, *mindfsi_base, *repr_base;
int *dfsi, *mindfsi, *repr;

Scope *first_scope, *last_scope;
Scope *outer_block;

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
Stack<Clause *> clause_stack;
FILE *trace_file;
int *trail;
int next_on_trail, top_of_trail;
int *schedule;
int size_schedule;

QDPLL *qdpll;
size_t current_bytes, max_bytes;

Clause *iter_clause;
int iter_pos;

int option_iterator;

Stats stats;

// Frees everything the job owns. The sizes passed must match those used at allocation, since
// delete_bytes subtracts them from current_bytes.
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
    // These tables are indexed by literal, with 2 * num_vars + 1 entries. For num_vars = 3, that
    // is 7 entries for -3..3.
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
    // num_vars is cleared last, because the sizes above are computed from it.
    num_vars = 0;
}

// Puts counters, list heads and pointers back to their empty values without freeing anything.
// Memory is released by release_job.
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
    // Resets the byte counters, so current_bytes counts from zero for the new job.
    current_bytes = max_bytes = 0;
    iter_clause = nullptr;
    iter_pos = 0;
    // With no stream, nothing is traced until a caller sets one.
    trace_file = nullptr;
    memset(&stats, 0, sizeof stats);
    // A fixed seed for each job, so the random expansion guesses repeat from run to run.
    guess_state = 0x9e3779b97f4a7c15ULL;
}

void start_job(int n, int m)
{
    // Installs the handler, so a SIGALRM ends the process with an out-of-time message.
    signal(SIGALRM, alarm_handler);
    announced_clauses = m;
    allocate_tables(n);
}

}  // namespace tamis
