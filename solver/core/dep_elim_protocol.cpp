/*
 * Translates between the solver's prefix tables and the text format of the dependency-elimination
 * script. writeDepElimPrefix emits an 'a' line of live universals, an 'e' line of existentials
 * that depend on all of them, a 'd' line for each other existential, and a closing '.'.
 * readDepElimAnswer reads back 'D' (removals), 'V' (expansions) and 'C' (cost) records through
 * AnswerScanner and checks every number against the tables. It accepts the answer only if the
 * resulting dependency sets form a chain; any violation throws UserError through illegal().
 */
#include "core/dep_elim_protocol.hpp"

#include "process/errors.hpp"

#include <algorithm>
#include <cctype>
#include <limits>
#include <ostream>

void writeDepElimPrefix(std::ostream& out, const std::vector<bool>& universal, const std::vector<bool>& deleted,
                        const DependencySets& dependencies, const DependencySets& dont_cares)
{
    const auto live = [&](unsigned v, bool want_universal) { return !deleted[v] && universal[v] == want_universal; };
    const unsigned size = static_cast<unsigned>(universal.size());

    std::size_t universals = 0;
    out << "a ";
    for (unsigned v = 1; v < size; ++v)
        if (live(v, true)) {
            out << v << ' ';
            ++universals;
        }
    out << "0\n";

    out << "e ";
    // A set as large as the count of live universals is treated as full dependency and written
    // here, so it needs no 'd' line; the loop below skips the same variables.
    for (unsigned v = 1; v < size; ++v)
        if (live(v, false) && dependencies[v].size() == universals) out << v << ' ';
    out << "0\n";

    // Used as the don't-care set of existentials past the end of dont_cares.
    static const std::set<unsigned> none;
    for (unsigned e = 1; e < size; ++e) {
        if (!live(e, false) || dependencies[e].size() == universals) continue;
        const std::set<unsigned>& deps = dependencies[e];
        const std::set<unsigned>& cares = e < dont_cares.size() ? dont_cares[e] : none;
        out << "d " << e << ' ';
        // Both sets ascend: one merge writes their union in order.
        auto d = deps.begin();
        auto c = cares.begin();
        // Example: deps {1,3} and cares {2,3} write "1 -2 -3". 1 is smaller, so it goes out plain;
        // 2 comes from cares; 3 is in both, so d is advanced too and 3 is written once, with the
        // minus.
        while (d != deps.end() || c != cares.end()) {
            if (c != cares.end() && (*c >= size || !live(*c, true))) {
                ++c;  // a don't-care that is no longer a universal variable
                continue;
            }
            if (c == cares.end() || (d != deps.end() && *d < *c)) {
                out << *d++ << ' ';
            } else {
                if (d != deps.end() && *d == *c) ++d;
                out << '-' << *c++ << ' ';
            }
        }
        out << "0\n";
    }
    // The dot marks the end of the prefix text.
    out << ".\n";
    out.flush();
}

namespace {

[[noreturn]] void illegal() { throw UserError("Illegal elimination specification!"); }

// Reads records the way a stream of words would: a letter, then numbers,
// each separated by any whitespace.
class AnswerScanner {
public:
    explicit AnswerScanner(const std::string& text) : text(text) {}

    // The next record letter, or 0 at the end of the text.
    char letter()
    {
        skipBlanks();
        return pos < text.size() ? text[pos++] : '\0';
    }

    // Reads one unsigned decimal. It is illegal if there is no digit, if the value exceeds the
    // 64-bit maximum, or if the digits run straight into another character, as in "12x".
    std::uint64_t number()
    {
        skipBlanks();
        if (pos >= text.size() || !std::isdigit(static_cast<unsigned char>(text[pos]))) illegal();
        std::uint64_t value = 0;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
            const unsigned digit = static_cast<unsigned>(text[pos++] - '0');
            // Equivalent to testing whether value * 10 + digit would exceed the maximum, without
            // overflowing.
            if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) illegal();
            value = value * 10 + digit;
        }
        if (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos]))) illegal();
        return value;
    }

private:
    void skipBlanks()
    {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    }

    const std::string& text;
    std::size_t pos = 0;
};

}  // namespace

DepElimAnswer readDepElimAnswer(const std::string& text, const std::vector<bool>& universal,
                                const std::vector<bool>& deleted, const DependencySets& dependencies)
{
    // With empty tables max_index is 0, and every variable number is rejected.
    const std::uint64_t max_index = universal.empty() ? 0 : universal.size() - 1;
    AnswerScanner scan(text);
    const auto variable = [&](bool want_universal) {
        const std::uint64_t v = scan.number();
        if (v < 1 || v > max_index || deleted[v] || universal[v] != want_universal) illegal();
        return static_cast<unsigned>(v);
    };
    // The rest of a "D" or "V" record: universals up to the closing 0.
    const auto universals = [&](std::vector<unsigned>& list) {
        while (true) {
            const std::uint64_t v = scan.number();
            // 0 closes the list; any other number must name a live universal.
            if (v == 0) return;
            if (v > max_index || deleted[v] || !universal[v]) illegal();
            list.push_back(static_cast<unsigned>(v));
        }
    };

    DepElimAnswer answer;
    bool any = false;
    for (char letter = scan.letter(); letter != '\0'; letter = scan.letter()) {
        any = true;
        if (letter == 'D') {
            const unsigned e = variable(false);
            std::vector<unsigned> list;
            universals(list);
            // An existential followed directly by 0 asks for nothing.
            if (!list.empty()) {
                // Repeated D records for one existential append to a single list, and duplicates
                // are kept.
                std::vector<unsigned>& all = answer.removals[e];
                all.insert(all.end(), list.begin(), list.end());
            }
        } else if (letter == 'V') {
            universals(answer.expansions);
        } else if (letter == 'C') {
            // A later C record overwrites an earlier cost.
            answer.cost = scan.number();
        } else {
            illegal();
        }
    }
    // An empty or all-whitespace answer is illegal.
    if (!any) illegal();

    // Every copy of an existential goes through all of its removals, so the
    // copies share one final set: the dependencies minus the removed and the
    // expanded universals. The sets form a chain when each is contained in
    // the next larger one.
    std::vector<bool> gone(universal.size(), false);
    for (const unsigned u : answer.expansions) gone[u] = true;
    std::vector<std::vector<unsigned>> finals;
    for (unsigned e = 1; e <= max_index; ++e) {
        if (deleted[e] || universal[e]) continue;
        const auto removed = answer.removals.find(e);
        if (removed != answer.removals.end())
            for (const unsigned u : removed->second) gone[u] = true;
        std::vector<unsigned> kept;
        for (const unsigned u : dependencies[e])
            if (!gone[u]) kept.push_back(u);
        finals.push_back(std::move(kept));
        if (removed != answer.removals.end())
            for (const unsigned u : removed->second) gone[u] = false;
        // Re-marks the expansions, since a universal that was both removed and expanded had its
        // mark cleared just above.
        for (const unsigned u : answer.expansions) gone[u] = true;
    }
    // Each kept list follows the ascending set order, which std::includes needs. Example: finals
    // {1}, {1,2} and {2,3} fail because {2,3} lacks 1.
    std::sort(finals.begin(), finals.end(),
              [](const std::vector<unsigned>& a, const std::vector<unsigned>& b) { return a.size() < b.size(); });
    for (std::size_t i = 1; i < finals.size(); ++i)
        if (!std::includes(finals[i].begin(), finals[i].end(), finals[i - 1].begin(), finals[i - 1].end())) illegal();
    return answer;
}
