// Stand-alone reader: tamis_parse_file reads a QDIMACS file into a fresh job,
// applying the options embedded in the comments before the header.
#include "internal.hpp"

#include <cctype>

namespace tamis {

namespace {

// Reads a QDIMACS file through a one-character lookahead: Reader holds the open file, the current
// character ch and a line count, and each helper below expects ch already loaded and leaves it on
// the first character it did not use. tamis_parse_file resets the options, applies options
// embedded in comment lines before the header, checks the header strictly, starts the job, takes
// quantifier lines until the first literal, then clauses ended by 0, and closes the prefix.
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
    // Characters past 255 are dropped silently, so the terminator always fits; after '=' only an
    // optional '-' and digits are taken, so "c --split=64" yields "--split=64".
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
    // The word must end at a blank, a line end or EOF; "--split=64x" is warned about and not
    // applied.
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

// Stops on the newline itself; the next skip_blanks consumes it.
void skip_line(Reader &r)
{
    while (r.ch != '\n' && r.ch != EOF) r.next();
}

// Optional '-', then at least one digit, no '+'; a magnitude above INT_MAX fails, and characters
// read stay consumed.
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

// Newlines count as blanks, so a quantifier line or clause may span lines.
void skip_blanks(Reader &r)
{
    while (r.ch == ' ' || r.ch == '\t' || r.ch == '\r' || r.ch == '\n') r.next();
}

}  // namespace

}  // namespace tamis

using namespace tamis;

extern "C" {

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
    // Loads the first character, which every helper relies on.
    r.next();
    for (;;) {
        skip_blanks(r);
        if (r.ch != 'c') break;
        r.next();
        while (r.ch == ' ' || r.ch == '\t') r.next();
        // An embedded "--ignore" turns off options on all later comment lines.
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
    // Exactly one space must separate the counts, so "p cnf 3  2" fails, while blanks after m are
    // allowed.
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
                    // A variable may be quantified once; 0 ends the line, and 'a' passes -v, the
                    // universal form tamis_quantify takes.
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
            // The first literal ends the prefix and later calls return at once; an 'a' or 'e' line
            // after it fails as a literal.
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
        // A last clause without its closing 0 is an error.
        if (!syntax_error && lits.count) syntax_error = true;
        if (!syntax_error && clauses < m && !opts.force) syntax_error = true;
        ok = !syntax_error;
        if (ok) msg("read %d literals in %.1f seconds", literals, seconds() - start);
    }
    fclose(r.file);
    // Also closes the prefix for a file with a header but no clause.
    if (header_ok) close_prefix();
    stats.parse_time += seconds() - start;
    return ok;
}

}  // extern "C"
