// Merging of equivalent gate definitions: variables whose AND or XOR
// definitions (read from the clauses, not recorded) are the same function of
// the same inputs are equivalent, or antivalent when only the output
// polarity differs; each class is replaced by one literal.
#include "instance.hpp"

#include "unionfind.hpp"

#include <algorithm>
#include <cassert>
#include <map>
#include <unordered_map>

namespace qbf {

namespace {

// Hashes an input pair as 4*first + second; different pairs can collide, e.g. (1, 2) and (0, 6)
// both give 6, which costs only speed since the map compares whole keys.
struct PairHash {
    std::size_t operator()(const std::pair<int, int>& p) const
    {
        return 4 * static_cast<std::size_t>(p.first) + static_cast<std::size_t>(p.second);
    }
};

// Union of the input literals over all candidate definitions of one variable, sorted and without
// repeats, as sharedCount needs.
std::vector<int> supportOf(const std::vector<GateDefinition>& candidates)
{
    std::vector<int> support;
    for (const GateDefinition& d : candidates) support.insert(support.end(), d.inputs.begin(), d.inputs.end());
    std::sort(support.begin(), support.end());
    support.erase(std::unique(support.begin(), support.end()), support.end());
    return support;
}

// Counts common elements of two sorted, repeat-free vectors in one merge pass: {2, 5, 7} and {5,
// 7, 9} give 2.
std::size_t sharedCount(const std::vector<int>& a, const std::vector<int>& b)
{
    std::size_t shared = 0;
    for (auto i = a.begin(), j = b.begin(); i != a.end() && j != b.end();) {
        if (*i == *j) {
            ++shared;
            ++i;
            ++j;
        } else if (*i < *j) {
            ++i;
        } else {
            ++j;
        }
    }
    return shared;
}

} // namespace

bool Instance::mergeEquivalentGateDefinitions()
{
    const std::size_t literals = 2 * static_cast<std::size_t>(_variables);
    // One list per variable of its AND definitions with more than two inputs and its XOR
    // definitions.
    std::vector<std::vector<GateDefinition>> candidates(static_cast<std::size_t>(_variables));
    // Outputs of two-input AND definitions, keyed by their sorted input pair.
    std::unordered_map<std::pair<int, int>, std::vector<int>, PairHash> pairGroups;

    for (const Clause* K = _firstClause; K != nullptr; K = K->_next) {
        for (unsigned p = 0; p < K->_size; ++p) {
            const int o = K->_lits[p];
            // Every position p of a clause is tried as the output of an AND definition whose long
            // clause is K.
            if (!checkGateInvariants(p, K) || !info(o).active() || !isAndDefinition(K, p)) continue;
            GateDefinition definition = andDefinition(K, p);
            // Two-input definitions with the same inputs are grouped by hashing, so they need no
            // pairwise comparison.
            if (K->_size == 3) {
                const std::pair<int, int> inputs(definition.inputs[0], definition.inputs[1]);
                assert(inputs.first < inputs.second);
                pairGroups[inputs].push_back(o);
            } else {
                candidates[var(o)].push_back(std::move(definition));
            }
        }
    }
    for (int x = 0; x < _variables; ++x) {
        if (!xorCandidate(x)) continue;
        // XOR_CONTINUE keeps the walk going, so all XOR definitions of x are collected.
        forEachXorDefinition(x, false, [&](Clause* c1, Clause*, Clause*, Clause*) {
            candidates[x].push_back(xorDefinition(x, c1));
            return XOR_CONTINUE;
        });
    }

    ostrel::UnionFind classes(literals);
    // Each literal starts in its own class.
    for (std::size_t l = 0; l < literals; ++l) classes.makeSet(l);
    for (const auto& group : pairGroups) {
        const std::vector<int>& outputs = group.second;
        for (std::size_t i = 1; i < outputs.size(); ++i) {
            // All outputs of one input pair are equivalent; their negations are united too, so the
            // class of a literal and the class of its negation stay mirror images.
            classes.unite(static_cast<std::size_t>(outputs[0]), static_cast<std::size_t>(outputs[i]));
            classes.unite(static_cast<std::size_t>(negate(outputs[0])), static_cast<std::size_t>(negate(outputs[i])));
        }
    }

    // Longer and XOR definitions are only compared within groups of
    // variables whose supports are connected through shared input literals.
    std::vector<std::vector<int>> support(static_cast<std::size_t>(_variables));
    ostrel::UnionFind ufsharedvariables(literals);
    for (int v = 0; v < _variables; ++v) {
        if (candidates[v].empty()) continue;
        support[v] = supportOf(candidates[v]);
        // Only literals in some support get a set, and each variable's whole support is united, so
        // variables whose supports share a literal end in one group.
        for (const int l : support[v])
            if (!ufsharedvariables.isValid(static_cast<std::size_t>(l))) ufsharedvariables.makeSet(static_cast<std::size_t>(l));
        for (std::size_t i = 1; i < support[v].size(); ++i)
            ufsharedvariables.unite(static_cast<std::size_t>(support[v][0]), static_cast<std::size_t>(support[v][i]));
    }
    std::map<std::size_t, std::vector<int>> groups;
    for (int v = 0; v < _variables; ++v) {
        if (candidates[v].empty()) continue;
        const std::vector<int>& supp1 = support[v];
        assert(!supp1.empty());
        assert(ufsharedvariables.isValid((unsigned int)supp1[0]));
        // The group key is the root of the variable's first support literal.
        groups[ufsharedvariables.find(static_cast<std::size_t>(supp1[0]))].push_back(v);
    }
    for (const auto& group : groups) {
        const std::vector<int>& members = group.second;
        for (std::size_t i = 0; i < members.size(); ++i)
            for (std::size_t j = i + 1; j < members.size(); ++j) {
                const int x = members[i];
                const int y = members[j];
                const std::size_t cx = classes.find(static_cast<std::size_t>(lit(x)));
                // Pairs already equivalent or antivalent are skipped.
                if (cx == classes.find(static_cast<std::size_t>(lit(y))) ||
                    cx == classes.find(static_cast<std::size_t>(negate(lit(y)))))
                    continue;
                // Definitions with equal inputs share all of them, so pairs with fewer than two
                // common support literals are not compared.
                if (sharedCount(support[x], support[y]) < 2) continue;
                bool matched = false;
                for (const GateDefinition& d1 : candidates[x]) {
                    for (const GateDefinition& d2 : candidates[y]) {
                        // Types and input vectors must match exactly; equal negation flags make y
                        // equivalent to x, different ones make it antivalent.
                        if (d1.type != d2.type || d1.inputs != d2.inputs) continue;
                        const int yl = d1.negated == d2.negated ? lit(y) : negate(lit(y));
                        classes.unite(static_cast<std::size_t>(lit(x)), static_cast<std::size_t>(yl));
                        classes.unite(static_cast<std::size_t>(negate(lit(x))), static_cast<std::size_t>(negate(yl)));
                        matched = true;
                        // The first matching pair of definitions settles the pair of variables.
                        break;
                    }
                    if (matched) break;
                }
            }
    }
    // The candidate lists are no longer needed; clearing destroys their definitions before the
    // replacements.
    candidates.clear();
    support.clear();

    std::map<std::size_t, std::vector<int>> members;
    for (int v = 0; v < _variables; ++v) {
        const std::size_t positive = classes.find(static_cast<std::size_t>(lit(v)));
        // A variable in the same class as its own negation, e.g. after x = y from one definition
        // and x = -y from another, leaves no satisfying assignment.
        if (positive == classes.find(static_cast<std::size_t>(negate(lit(v)))))
            throw UNSATException(elapsed()) << "found two antivalent gate definitions for variable " << v
                                            << " -> unsatisfiable";
        // Literals are listed by class root; since v runs upward, the front of each list belongs
        // to the smallest variable of its class.
        members[positive].push_back(lit(v));
        members[classes.find(static_cast<std::size_t>(negate(lit(v))))].push_back(negate(lit(v)));
    }

    int replaced = 0;
    std::set<int> processed;
    std::vector<int> representatives;
    std::vector<unsigned> dropped;
    for (const auto& entry : members) {
        const std::vector<int>& cls = entry.second;
        if (cls.size() < 2) continue;
        const int f = cls.front();
        // Each class has a mirror class of the negated literals; the second of the two is skipped
        // because its front variable was handled with the first.
        if (processed.count(var(f)) != 0) continue;
        replaced += static_cast<int>(cls.size()) - 1;
        const unsigned representative = static_cast<unsigned>(var(f));
        for (const int p : cls) {
            assert(processed.find(var(p)) == processed.end());
            processed.insert(var(p));
            dropped.clear();
            // The representative keeps only dependencies every member shares: with {1, 2} for the
            // representative and {2} for a member it keeps {2}. This must run before the member's
            // lists are cleared.
            for (const unsigned u : _depend[representative])
                if (!depends(static_cast<unsigned>(var(p)), u)) dropped.push_back(u);
            for (const unsigned u : dropped) deleteDependency(representative, u);
            if (p == f) continue;
            clearDependencyLists(static_cast<unsigned>(var(p)));
            // Every other member is replaced by the front literal of its class, which has the same
            // polarity relation.
            replaceVariable(p, f);
        }
        representatives.push_back(var(f));
    }
    // Replacement can make clauses identical, so the representatives' clauses are deduplicated.
    removeDuplicateClausesOf(representatives);
    success_merge_gates += static_cast<std::uint64_t>(replaced);
    // True when at least one variable was replaced.
    return replaced > 0;
}

} // namespace qbf
