// Messages, time and memory: verbose and warning messages, the process's CPU
// time, allocation that keeps `current_bytes` exact, and the SIGALRM time
// limit.
#include "internal.hpp"

#include <cstdarg>
#include <sys/resource.h>
#include <unistd.h>

namespace tamis {

bool progress_pending;

// Overwrites the terminal line with 70 spaces between carriage returns, and only when a progress
// line is pending.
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
    // Messages appear only at verbosity 1 or higher, while warn always prints.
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

[[noreturn]] static void die(const char *text)
{
    // Flushes stdout first, so earlier output appears before the error on stderr.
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
    // Returns the process's user plus system CPU time, or 0 if getrusage fails.
    if (getrusage(RUSAGE_SELF, &u)) return 0;
    double res = u.ru_utime.tv_sec + 1e-6 * u.ru_utime.tv_usec;
    res += u.ru_stime.tv_sec + 1e-6 * u.ru_stime.tv_usec;
    return res;
}

static void inc_bytes(size_t bytes)
{
    current_bytes += bytes;
    if (current_bytes > max_bytes) max_bytes = current_bytes;
}

static void dec_bytes(size_t bytes)
{
    assert(current_bytes >= bytes);
    current_bytes -= bytes;
}

void *new_bytes(size_t bytes)
{
    // calloc returns zeroed memory. A request for zero bytes still gets one byte, but only the
    // requested count is added.
    void *res = calloc(1, bytes ? bytes : 1);
    if (!res) die("out of memory");
    inc_bytes(bytes);
    return res;
}

void delete_bytes(void *ptr, size_t bytes)
{
    // A null pointer is ignored and not counted, so freeing an already released array has no
    // effect.
    if (!ptr) return;
    dec_bytes(bytes);
    free(ptr);
}

// Grows or shrinks an array; new room is zeroed.
void *resize_bytes(void *ptr, size_t old_bytes, size_t new_bytes_count)
{
    void *res = realloc(ptr, new_bytes_count ? new_bytes_count : 1);
    if (!res) die("out of memory");
    // Growth zeroes and counts only the new part. For example, going from 16 to 32 bytes zeroes
    // bytes 16 through 31 and adds 16 to current_bytes.
    if (new_bytes_count > old_bytes) {
        memset(static_cast<char *>(res) + old_bytes, 0, new_bytes_count - old_bytes);
        inc_bytes(new_bytes_count - old_bytes);
    } else {
        dec_bytes(old_bytes - new_bytes_count);
    }
    return res;
}

[[noreturn]] void alarm_handler(int)
{
    static const char text[] = "*** tamis: out of time\n";
    // Uses write and _exit, which are async-signal-safe, unlike stdio and exit.
    ssize_t ignored = write(STDERR_FILENO, text, sizeof text - 1);
    (void)ignored;
    _exit(1);
}

}  // namespace tamis
