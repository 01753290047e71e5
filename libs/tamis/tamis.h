/* tamis: a QBF preprocessor with a DepQBF solving step.
 *
 * One job at a time runs per process, from tamis_init to tamis_release; all
 * state is process-wide. Literals are signed variable indices (DIMACS form),
 * results are 10 (satisfiable), 20 (unsatisfiable) and 0 (unknown).
 *
 * Calling order for one job:
 *   tamis_init (num_vars >= 1, num_clauses >= 1)
 *   tamis_quantify for each variable, outermost first (+v existential, -v universal)
 *   tamis_add for each literal of each clause, 0 ends a clause
 *   tamis_preprocess; when it returns 0, optionally tamis_solve
 *   optionally tamis_getvalue
 *   tamis_release
 *
 * The verdict refers to the formula exactly as it was passed in, and variable
 * numbers are never changed. Allocation failure prints "*** tamis: out of
 * memory" on standard error and ends the process with exit status 1; so does a
 * SIGALRM once tamis_init has run ("out of time"). At release the library
 * checks that it freed every byte it allocated, unless the environment
 * variable LEAK is set.
 */
#ifndef TAMIS_H_INCLUDED
#define TAMIS_H_INCLUDED

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

void tamis_init (int num_vars, int num_clauses);
void tamis_quantify (int lit);
void tamis_add (int lit);
int tamis_preprocess (void);
int tamis_solve (void);
/* Value of a variable of the outermost block in the partial-assignment mode:
   1 true, 2 false, 0 none. */
int tamis_getvalue (int var);
void tamis_release (void);

/* Options. A value set here becomes the option's default, which the next
   tamis_init applies. Returns 1 when the named option exists and the value
   lies in its range, 0 otherwise. */
int tamis_set_option_val (const char *name, int value);
/* Current value of an option, or 0 for an unknown name. */
int tamis_get_option_val (const char *name);
/* Gives the named option its default again (the value tamis_init applies).
   Returns 0 for an unknown name. */
int tamis_reinit_option (const char *name);
/* One command-line word: a long or short option, applied at once. Returns 1
   when the word was an option. */
int tamis_parse_option (const char *word);
/* Iterates over the option table: tamis_first_option positions the iterator,
   each tamis_next_option call fills the outputs given (any may be null) and
   returns 1, or returns 0 after the last option. */
void tamis_first_option (void);
int tamis_next_option (const char **name, int *def, int *low, int *high);

/* Iterates over the remaining clauses in clause-list order: each call stores
   the next literal in *lit, 0 at the end of each clause, and returns 1; it
   returns 0 once the clauses are exhausted. */
void tamis_first_clause (void);
int tamis_next_clause_lit (int *lit);

/* Clause trace. The library opens no trace stream itself: the trace writes
   to the stream set here, until tamis_release, and nothing while it is null.
   The clause stack keeps copies of clauses until tamis_release. */
void tamis_set_trace (FILE *file);
/* Writes the literals of the clause under construction (the tamis_add
   literals since the last 0) to the trace, each literal once, as "%d ". */
void tamis_trace_lits (void);
/* Push a copy of the clause under construction, as it stands, resp. of every
   remaining clause in clause-list order; return the size of the clause stack. */
int tamis_save_lits (void);
int tamis_save_clauses (void);
/* Clause i of the clause stack, from 0: returns its length, or -1 when there
   is no such clause. When lits is not null it receives the literals and a
   closing 0 (room for length + 1); *tautology, when given, is 1 when the
   clause holds a literal and its complement. */
int tamis_saved_clause (int i, int *lits, int *tautology);

/* Stand-alone use: reads a QDIMACS file into a fresh job (as tamis_init
   followed by declarations and clauses). Returns 1 when the file was read
   completely, 0 on a syntax error or an unreadable file. */
int tamis_parse_file (const char *path);
/* Prints the remaining formula as QDIMACS. */
void tamis_print (FILE *file);
/* Prints the statistics of the current job as progress messages. */
void tamis_stats (void);

/* Stand-alone use: a progress line "c [tamis] <text> <counter>" rewritten
   every 10 ms from SIGALRM until tamis_clear_progress, which restores the
   SIGALRM handler and the real-time interval timer that were in force. */
void tamis_start_progress (const char *text, const volatile int *counter);
void tamis_clear_progress (void);

/* DepQBF assumptions on the current job's solver. */
void tamis_assume (int lit);
void tamis_reset_assumptions (void);

#ifdef __cplusplus
}
#endif

#endif
