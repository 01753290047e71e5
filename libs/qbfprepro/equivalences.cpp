// Equivalence reduction: the strongly connected components of the implication
// graph of the binary clauses are classes of equivalent literals; each class
// is replaced by one of its literals.
#include "instance.hpp"

#include <cassert>

namespace qbf {

namespace {

// Tarjan's component search over the literals, with explicit stacks: an
// implication path can be as long as the number of literals, far deeper than
// the call stack allows. component[l] is -1 while l is unvisited or still on
// the search stack, and is numbered in completion order (sinks first).
// In the mutual form an edge a -> b is followed only when b -> a is stored
// too, so that only equivalences stated directly by a pair of binary clauses
// join literals; the components are then those of an undirected graph.
class ComponentSearch {
public:
    ComponentSearch(const Instance& instance, bool mutualOnly)
        : _instance(instance), _mutualOnly(mutualOnly), _low(2 * static_cast<std::size_t>(instance._variables), -1),
          _index(_low.size(), -1), _component(_low.size(), -1)
    {
    }

    void searchFrom(int root)
    {
        if (_low[root] != -1) return;
        enter(root);
        while (!_frames.empty()) {
            Frame& frame = _frames.back();
            const LiteralInfo& record = _instance.info(frame.literal);
            if (frame.next < record._nImplications) {
                const int t = record._implications[frame.next++];
                if (_mutualOnly && !_instance.info(t).hasImplication(frame.literal)) continue;
                if (_low[t] == -1)
                    enter(t);
                else
                    takeLow(frame.literal, t);
                continue;
            }
            const int finished = frame.literal;
            if (_low[finished] == _index[finished]) {
                int member;
                do {
                    member = _stack.back();
                    _stack.pop_back();
                    _component[member] = _components;
                } while (member != finished);
                ++_components;
            }
            _frames.pop_back();
            if (!_frames.empty()) takeLow(_frames.back().literal, finished);
        }
    }

    const std::vector<int>& components() const { return _component; }
    int count() const { return _components; }

private:
    struct Frame {
        int literal;
        std::uint32_t next;
    };

    void enter(int l)
    {
        _low[l] = _counter;
        _index[l] = _counter;
        ++_counter;
        _component[l] = -1;
        _stack.push_back(l);
        _frames.push_back({l, 0});
    }

    void takeLow(int l, int t)
    {
        if (_component[t] == -1 && _low[t] < _low[l]) _low[l] = _low[t];
    }

    const Instance& _instance;
    const bool _mutualOnly;
    std::vector<int> _low;
    std::vector<int> _index;
    std::vector<int> _component;
    std::vector<int> _stack;
    std::vector<Frame> _frames;
    int _counter = 0;
    int _components = 0;
};

// The searches start from both literals of every active variable whose two
// literals have implications; every target is searched, whether or not it is
// such a start.
void searchAll(const Instance& instance, ComponentSearch& search)
{
    for (int v = 0; v < instance._variables; ++v) {
        const LiteralInfo& litpos = instance.info(lit(v));
        if (!litpos.active() || litpos._nImplications == 0 || instance.info(negate(lit(v)))._nImplications == 0)
            continue;
        search.searchFrom(lit(v));
        search.searchFrom(negate(lit(v)));
    }
}

// The literals of each component, in ascending order, listed by component
// number.
std::vector<std::vector<int>> membersOf(const ComponentSearch& search)
{
    const std::vector<int>& component = search.components();
    std::vector<std::vector<int>> members(static_cast<std::size_t>(search.count()));
    for (std::size_t l = 0; l < component.size(); ++l)
        if (component[l] >= 0) members[component[l]].push_back(static_cast<int>(l));
    return members;
}

} // namespace

std::vector<std::vector<int>> Instance::equivalentLiteralComponents(bool mutualOnly) const
{
    ComponentSearch search(*this, mutualOnly);
    searchAll(*this, search);
    return membersOf(search);
}

bool Instance::equivalenceReduction()
{
    TimeAccount account(time_equivalence_reduction);
    assert(_unit.empty());
    ComponentSearch search(*this, false);
    searchAll(*this, search);
    const std::vector<int>& component = search.components();
    const std::vector<std::vector<int>> members = membersOf(search);

    // A variable equivalent to its own complement: the replacements would
    // not change the component numbers, so this is decided before any.
    for (int v = 0; v < _variables; ++v) {
        if (component[lit(v)] != -1 && component[lit(v)] == component[negate(lit(v))])
            throw UNSATException(elapsed()) << v << " and " << -v << " in the same scc -> unsatisfiable";
    }
    int replaced = 0;
    for (const std::vector<int>& scc : members)
        if (scc.size() >= 2) replaced += replaceSCC(scc);
    success_equivalence_reduction += static_cast<std::uint64_t>(replaced);
    return replaced > 0;
}

int Instance::replaceSCC(const std::vector<int>& scc)
{
    if (scc.empty()) return 0;
    int universals = 0;
    int b = -1;
    for (const int l : scc)
        if (info(l)._quantor == Universal) {
            ++universals;
            b = l;
        }
    if (universals >= 2) throw UNSATException(elapsed()) << universals << " universal literals on scc -> unsatisfiable";

    int replaced = 0;
    if (universals == 1) {
        const LiteralInfo& univ_lit = info(b);
        assert(univ_lit._quantor == Universal);
        (void)univ_lit;
        for (const int e : scc) {
            if (e == b || !info(e).active()) continue;
            const LiteralInfo& current_lit = info(e);
            assert(current_lit._quantor == Existential);
            (void)current_lit;
            if (!depends(static_cast<unsigned>(var(e)), static_cast<unsigned>(var(b))))
                throw UNSATException(elapsed())
                    << "c existential literal does not depend on universal literal in scc -> unsatisfiable";
            replaceVariable(e, b);
            clearDependencyLists(static_cast<unsigned>(var(e)));
            ++replaced;
        }
        return replaced;
    }

    // The representative keeps the universals that every member depends on.
    const int f = scc.front();
    const unsigned representative = static_cast<unsigned>(var(f));
    std::vector<unsigned> dropped;
    for (const int d : scc) {
        if (d == f || !info(d).active()) continue;
        const unsigned member = static_cast<unsigned>(var(d));
        dropped.clear();
        for (const unsigned u : _depend[representative])
            if (_depend[member].count(u) == 0) dropped.push_back(u);
        for (const unsigned u : dropped) deleteDependency(representative, u);
        clearDependencyLists(member);
        replaceVariable(d, f);
        ++replaced;
    }
    return replaced;
}

bool Instance::equivalenceReduction_simple()
{
    assert(false && "Not implemented yet!");
    return false;
}

} // namespace qbf
