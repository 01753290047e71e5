// Options: the option table with each option's default and range, the twelve
// limits that `bound` overrides, and option words (command line, embedded in
// a file, or through the library) applied to it.
#include "internal.hpp"

#include <cctype>

namespace tamis {

// Each table row ties an option letter and name to its default, lowest and highest value, help
// text and the field of opts it sets, and a row with a null name ends the table. init_opts copies
// every default into opts, then apply_bound overwrites the twelve limits from bound.
// parse_long_opt then applies one word at a time on top of that state, so later words win. Any
// word that changes bound resets the twelve limits again.
Options opts;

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

// Path given with --qrat=, a heap copy owned here: null until set, and freed with its length plus
// one when a later --qrat= replaces it.
char *qrat_file;

// Linear scan up to the row with a null name. A match needs equal length, so the first 5
// characters of "split=8" find "split", while "spl" finds nothing; an unknown name gives null.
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
static void apply_bound()
{
    for (const char *name : bounded_limits) {
        // With bound >= 0 every limit gets exactly that value, which lies in each limit's range
        // 0..INT_MAX; with the default 1024, fwmaxoccs becomes 1024 rather than its own 32. The
        // find_option result is not checked, so every name in bounded_limits must stay in the
        // table.
        if (opts.bound < 0)
            reinit_opt(name);
        else
            *find_option(name, strlen(name))->value = opts.bound;
    }
}

void init_opts()
{
    for (Option *p = option_table; p->name; p++) {
        // apply_bound runs after this loop, so the twelve limits end at bound whatever their place
        // in the table.
        assert(p->low <= p->def && p->def <= p->high);
        *p->value = p->def;
    }
    apply_bound();
}

// One option word applied: 1 when it was an option.
int parse_long_opt(const char *word)
{
    if (!strcmp(word, "-n")) {
        opts.output = 0;
        return 1;
    }
    // Single-letter form: only the first row with that letter is raised by one, and at its maximum
    // the word is still accepted, with a warning; "-v" three times gives 1, 2, then a warning. An
    // unknown letter returns 0.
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
    // "--no-<opt>" sets the minimum only when the rest names an option; "--no-bound" gives -1,
    // which makes apply_bound restore the twelve own defaults. Otherwise the whole text, "no-"
    // included, is tried as a name below.
    if (!strncmp(text, "no-", 3) && (p = find_option(text + 3, strlen(text + 3)))) {
        value = p->low;
    } else if (const char *eq = strchr(text, '=')) {
        p = find_option(text, static_cast<size_t>(eq - text));
        if (!p) return 0;
        const char *digits = eq + 1;
        const bool negative = *digits == '-';
        if (negative) digits++;
        // A value needs at least one digit after the optional '-', so "--split=" and "--split=-"
        // are not options.
        if (!*digits) return 0;
        long long parsed = 0;
        for (const char *c = digits; *c; c++) {
            if (!isdigit(static_cast<unsigned char>(*c))) return 0;
            // Growth stops once the value passes INT_MAX, so the long long cannot overflow and any
            // larger number is capped below.
            if (parsed <= INT_MAX) parsed = parsed * 10 + (*c - '0');
        }
        if (negative) parsed = -parsed;
        // Out-of-range values are clamped, not rejected; "--split=2" warns and sets 3.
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
        // A bare "--<opt>" raises by one and stays silently at the maximum: "--verbose" takes 0 to
        // 1, "--bce" stays 1.
        value = *p->value == p->high ? p->high : *p->value + 1;
    }
    *p->value = value;
    // Only a change of bound resets the twelve limits, so "--fwmaxoccs=8" survives when given
    // after "--bound=100", but not before it.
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
        // The width is the longest name plus 16, room for the "-x | --" and "=<v>" around it; the
        // default shown is def, so values from tamis_set_option_val appear here.
        printf("%-*s %s (default %d)\n", static_cast<int>(longest + 8 + 8), head, p->description, p->def);
    }
    char head[128];
    snprintf(head, sizeof head, "     --%s=<f>", "qrat");
    printf("%-*s %s (output <f>)\n", static_cast<int>(longest + 8 + 8), head, "generate QRAT trace");
}

// The options after `range` in the table: those a file may embed.
const Option *after_range()
{
    // The walk stops only at the row whose field is opts.range, never at the table end, so that
    // row must stay in the table.
    const Option *p = option_table;
    while (p->value != &opts.range) p++;
    return p + 1;
}

}  // namespace tamis
