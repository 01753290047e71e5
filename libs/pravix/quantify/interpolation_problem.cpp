// The interpolation problem shared by quantification by substitution and
// don't-care minimisation: the encoding of two copies of graph cones, with
// multi-input ANDs as one gate each, the solve under limits, and the way back
// from the interpolant to a graph edge.
#include "quantify/interpolation_problem.hpp"

#include "cputime.hpp"

#include <algorithm>

namespace pravix {

// Merges the two support lists, then sorts by pointer value and removes duplicates, so the result
// follows node addresses.
std::vector<Node*> unionOfSupports(const Edge& a, const Edge& b) {
    std::vector<Node*> inputs = a.node()->supportNodes();
    const std::vector<Node*> more = b.node()->supportNodes();
    inputs.insert(inputs.end(), more.begin(), more.end());
    std::sort(inputs.begin(), inputs.end(), std::less<Node*>());
    inputs.erase(std::unique(inputs.begin(), inputs.end()), inputs.end());
    return inputs;
}

// Each shared input gets one solver variable that both copies use: its pair holds the same literal
// twice. Only these can appear in the interpolant, and _inputs maps them back to graph edges.
// _start anchors the time limit of solve.
InterpolationProblem::InterpolationProblem(const std::vector<Node*>& sharedInputs) : _start(ostrel::cpuTime()) {
    for (Node* u : sharedInputs) {
        const int v = _craig.newVar();
        _lits.emplace(u, std::make_pair(2 * v, 2 * v));
        _inputs.emplace(v, InternalEdgeRef(u, false));
    }
}

// The complement bit flips the lowest bit of both literals: pair (6, 8) on an inverted edge gives
// (7, 9).
std::pair<fennic::Lit, fennic::Lit> InterpolationProblem::lits(const Edge& e) const {
    const auto& l = _lits.at(e.node());
    const fennic::Lit inv = e.isInverted() ? 1 : 0;
    return {l.first ^ inv, l.second ^ inv};
}

// Depth-first walk. A node is encoded only after all its multi-AND inputs have literals, and the
// inputs are collected again when the node is revisited. Leaves must already be shared inputs, as
// the assertion on variables checks. Each gate gets two fresh variables, one per copy.
void InterpolationProblem::encode(Node* first, Node* second) {
    const Manager& m = *first->manager();
    std::vector<Node*> stack{first, second};
    std::vector<Edge> inputs;
    std::vector<fennic::Lit> clause;
    while (!stack.empty()) {
        Node* top = stack.back();
        if (_lits.count(top) != 0) {
            stack.pop_back();
            continue;
        }
        assert(!top->isVar());
        m.collectMultiAndInputs(top, inputs);
        bool pushed = false;
        for (const Edge& in : inputs) {
            if (_lits.count(in.node()) == 0) {
                stack.push_back(in.node());
                pushed = true;
            }
        }
        if (pushed)
            continue;
        const int a = 2 * _craig.newVar();
        const int b = 2 * _craig.newVar();
        _lits.emplace(top, std::make_pair(a, b));
        // The gate variable stands for the node's function; for a NAND node
        // its complement is the AND of the inputs.
        for (int copy = 0; copy < 2; ++copy) {
            // The clauses state out equals the AND of the inputs: out implies each input, and all
            // inputs together imply out. For a NAND node, the gate variable's complement is out.
            const fennic::Lit out = (copy == 0 ? a : b) ^ (top->isNAND() ? 1 : 0);
            auto& list = copy == 0 ? aClauses : bClauses;
            clause.assign(1, out);
            for (const Edge& in : inputs) {
                const fennic::Lit li = copy == 0 ? litA(in) : litB(in);
                list.push_back({out ^ 1, li});
                clause.push_back(li ^ 1);
            }
            list.push_back(clause);
        }
        stack.pop_back();
    }
}

// B clauses are added before A clauses, polling the clock every K clauses. K comes from the A list
// for both lists: 95 A clauses give K = 10. An unsatisfiable result is expected, and its
// interpolant is translated through _inputs. On a stop, the flag is set and result becomes the
// null edge.
bool InterpolationProblem::solve(std::size_t nodeLimit, double timeLimit, bool* flag, InternalEdgeRef& result) {
    const bool timed = flag != nullptr && timeLimit > 0;
    auto timedOut = [&]() { return timed && ostrel::cpuTime() > _start + timeLimit; };
    // The time is read about ten times per list.
    const std::size_t K = aClauses.size() / 10 + 1;
    bool stopped = timedOut();
    for (std::size_t i = 0; !stopped && i < bClauses.size(); ++i) {
        _craig.addBClause(bClauses[i]);
        stopped = (i + 1) % K == 0 && timedOut();
    }
    stopped = stopped || timedOut();
    for (std::size_t i = 0; !stopped && i < aClauses.size(); ++i) {
        _craig.addAClause(aClauses[i]);
        stopped = (i + 1) % K == 0 && timedOut();
    }
    stopped = stopped || timedOut();
    if (!stopped) {
        if (flag != nullptr)
            _craig.solver->setLimits(flag, nodeLimit, timeLimit);
        const bool satResult = _craig.solve();
        stopped = flag != nullptr && *flag;
        if (!stopped) {
            assert(!satResult);
            (void)satResult;
            result = simpleAIG2pravix(_craig.solver->m_, _craig.solver->final_interpolant_, _inputs);
        }
    }
    if (stopped) {
        *flag = true;
        result = InternalEdgeRef();
    }
    return !stopped;
}

// Flattens a tree of ANDs under root into its inputs. The static stack is shared by all calls in
// the process and is empty again at each return.
void Manager::collectMultiAndInputs(Node* root, std::vector<Edge>& inputs) const {
    // One stack for the process: the walk is short and runs very often.
    static std::vector<Node*> stack;
    assert(root != nullptr);
    assert(!root->isVar());
    inputs.clear();
    stack.push_back(root);
    while (!stack.empty()) {
        Node* t = stack.back();
        stack.pop_back();
        for (const Edge* e : {&t->parent1(), &t->parent2()}) {
            Node* p = e->node();
            // e is the AND of p's inputs only when its complement bit matches
            // p's NAND flag; a shared p keeps its own gate.
            if (e->isInverted() != p->isNAND() || p->isVar() || p->refCount() > 1)
                inputs.push_back(*e);
            else
                stack.push_back(p);
        }
    }
    assert(inputs.size() >= 2);
}

// Accepts only two single-use, non-variable AND gates under root whose inputs are pairwise
// complementary, the shape of an XOR built from ANDs. It returns the first gate's inputs.
bool Manager::collectXORInputs(Node* root, std::vector<Edge>& inputs) const {
    assert(root != nullptr);
    assert(!root->isVar());
    inputs.clear();
    const Edge& e1 = root->parent1();
    const Edge& e2 = root->parent2();
    Node* q = e1.node();
    Node* r = e2.node();
    if (q->isVar() || r->isVar() || q->refCount() > 1 || r->refCount() > 1)
        return false;
    if (e1.isInverted() == q->isNAND() || e2.isInverted() == r->isNAND())
        return false;
    if (r->parent1() != !q->parent1() || r->parent2() != !q->parent2())
        return false;
    inputs.push_back(q->parent1());
    inputs.push_back(q->parent2());
    return true;
}

// The null InternalEdgeRef stands for false, its complement for true. Node index 0 maps to it.
InternalEdgeRef simpleAIG2pravix(const fennic::SimpleAIG& aig, const fennic::SimpleAIGEdge& root,
                                 const std::map<int, InternalEdgeRef>& varMap) {
    if (root.value() == 0)
        return InternalEdgeRef();
    if (root.value() == 1)
        return !InternalEdgeRef();
    std::unordered_map<std::int32_t, InternalEdgeRef> converted;
    converted.emplace(0, InternalEdgeRef());
    auto edgeOf = [&converted](std::int32_t e) {
        const fennic::SimpleAIGEdge x(e);
        return converted.at(x.getNodeIndex()).notIf(x.isNegated());
    };
    std::vector<std::int32_t> stack{root.getNodeIndex()};
    while (!stack.empty()) {
        const std::int32_t n = stack.back();
        if (converted.count(n) != 0) {
            stack.pop_back();
            continue;
        }
        const std::pair<std::int32_t, std::int32_t>& node = aig.nodes_[static_cast<std::size_t>(n)];
        // A node whose second entry is 0 is an input: its first entry is a solver variable,
        // translated through varMap.
        if (node.second == 0) {
            auto v = varMap.find(node.first);
            assert(v != varMap.end());
            converted.emplace(n, v->second);
            stack.pop_back();
            continue;
        }
        // Otherwise both entries are edge literals: shifting right gives the node index, and
        // edgeOf reads the low bit as negation.
        const std::int32_t n1 = node.first >> 1;
        const std::int32_t n2 = node.second >> 1;
        if (converted.count(n1) == 0) {
            stack.push_back(n1);
            continue;
        }
        if (converted.count(n2) == 0) {
            stack.push_back(n2);
            continue;
        }
        converted.emplace(n, edgeOf(node.first) & edgeOf(node.second));
        stack.pop_back();
    }
    return converted.at(root.getNodeIndex()).notIf(root.isNegated());
}

} // namespace pravix
