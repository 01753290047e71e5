// Read-only queries over cones. Every walk is iterative over the manager's
// reusable stacks and uses the traversal marks as its visited set, clearing
// them before it returns.
#include "core/manager.hpp"
#include "core/walks.hpp"

#include <algorithm>
#include <unordered_map>

namespace pravix {

namespace {

// Short aliases for the two node marks. Mark 1 is the visited set of most walks here, and a few
// queries also use mark 2 as a second per-node bit.
constexpr std::uint32_t M1 = Node::Mark1;
constexpr std::uint32_t M2 = Node::Mark2;

// Pre-order walk with mark 1; `visit(t)` returns false to stop the walk.
template <class Visit> void preOrder(Node* root, std::vector<Node*>& stack, std::vector<Node*>& visited, Visit visit) {
    // The root is pushed unconditionally and marks are tested on pop, so a node pushed by two
    // children is visited only once. Every newly marked node goes into `visited` so the caller can
    // clear it.
    stack.push_back(root);
    while (!stack.empty()) {
        Node* t = stack.back();
        stack.pop_back();
        if (t->flag<M1>())
            continue;
        t->setFlags(M1);
        visited.push_back(t);
        if (!visit(t)) {
            // Clearing the stack on an early stop leaves the shared container empty, which the
            // next walk asserts.
            stack.clear();
            return;
        }
        // Variables have no parents. For a gate, parent2 is pushed last, so it is explored before
        // parent1.
        if (!t->isVar()) {
            stack.push_back(t->parent1().node());
            stack.push_back(t->parent2().node());
        }
    }
}

// Clears the given marks on every recorded node and empties the list, so the same vector serves
// the next walk.
void unmark(std::vector<Node*>& visited, std::uint32_t flags) {
    for (Node* n : visited)
        n->clearFlags(flags);
    visited.clear();
}

// A mark-1 walk over the manager's traversal containers.
struct Mark1Walk {
    Manager* m;
    // Claims mark 1 for the walk's lifetime and asserts that the manager's stack and visited list
    // start empty. A second walk opened while one is live would find them in use.
    explicit Mark1Walk(Manager* manager) : m(manager) {
        m->lockFlags<M1>();
        assert(m->_traversalStack.empty());
        assert(m->_traversalVisited.empty());
    }
    // Clearing in the destructor unmarks every visited node and releases the lock on each return
    // path, including early ones.
    ~Mark1Walk() {
        unmark(m->_traversalVisited, M1);
        m->unlockFlags<M1>();
    }
    // The predicate tells postOrder which nodes are finished. Each node is marked and recorded
    // before `work` runs, so a node shared by several children is processed only once.
    template <class Finish> void post(Node* root, Finish work) {
        std::vector<Node*>& visited = m->_traversalVisited;
        postOrder(
            root, m->_traversalStack, [](Node* t) { return t->flag<M1>(); },
            [&](Node* t) {
                t->setFlags(M1);
                visited.push_back(t);
                work(t);
            });
    }
    template <class Visit> void pre(Node* root, Visit visit) { preOrder(root, m->_traversalStack, m->_traversalVisited, visit); }
    // Breadth-first: `visit(t, depth)` sees every node once, in the order it
    // was first reached, with the length of a shortest path from the root.
    // The visited list doubles as the queue, and a node's depth waits in its
    // first scratch word, which the mark-1 claim covers.
    template <class Visit> void breadthFirst(Node* root, Visit visit) {
        std::vector<Node*>& queue = m->_traversalVisited;
        root->setFlags(M1);
        root->_scratch[0] = 0;
        queue.push_back(root);
        // The queue is indexed rather than iterated because push_back may reallocate it while the
        // loop runs.
        for (std::size_t head = 0; head < queue.size(); ++head) {
            Node* t = queue[head];
            const std::uint64_t depth = t->_scratch[0];
            visit(t, depth);
            if (t->isVar())
                continue;
            // A parent already marked keeps the depth it was first given. For example, if the
            // root's inputs are gate A and variable x, and x is also an input of A, x gets depth 1
            // and the path of length 2 through A is ignored.
            for (Node* p : {t->parent1().node(), t->parent2().node()}) {
                if (p->flag<M1>())
                    continue;
                p->setFlags(M1);
                p->_scratch[0] = depth + 1;
                queue.push_back(p);
            }
        }
    }
};

} // namespace

std::size_t Node::nodeCount() const {
    Mark1Walk w(_manager);
    // The count covers each distinct node of the cone once, variables included.
    w.post(const_cast<Node*>(this), [](Node*) {});
    // The return value is computed before `w` is destroyed, so the visited list still holds the
    // whole cone here.
    return _manager->_traversalVisited.size();
}

VarSupport Node::support() const {
    VarSupport result;
    Mark1Walk w(_manager);
    // Marks let each variable reach the callback once, so each index is added once.
    w.pre(const_cast<Node*>(this), [&result](Node* t) {
        if (t->isVar())
            result.add(static_cast<std::size_t>(t->varIndex()));
        return true;
    });
    return result;
}

std::vector<Node*> Node::supportNodes() const {
    // The support must be non-empty. Every variable index is tested in ascending order, so the
    // nodes come out sorted by index.
    const VarSupport supp = support();
    assert(supp.vars() > 0);
    std::vector<Node*> result;
    for (std::size_t i = 0; i < _manager->variableCount(); ++i)
        if (supp.contains(i))
            result.push_back(_manager->variableNode(i));
    return result;
}

bool Node::varInSupport(int var) const {
    bool found = false;
    Mark1Walk w(_manager);
    // Returning false ends the walk at the first match. The destructor still clears the marks of
    // every node visited so far.
    w.pre(const_cast<Node*>(this), [&found, var](Node* t) {
        if (t->isVar() && t->varIndex() == var) {
            found = true;
            return false;
        }
        return true;
    });
    return found;
}

bool Node::hasParent(Node* n) const {
    assert(this != n);
    Manager* m = _manager;
    m->lockFlags<M1>();
    std::vector<Node*>& stack = m->_traversalStack;
    std::vector<Node*>& visited = m->_traversalVisited;
    assert(stack.empty());
    assert(visited.empty());
    bool found = false;
    // Depth-first search for n among this node's inputs, transitively. One parent is pushed per
    // step, and the top stays until both its parents are marked, so the stack holds exactly the
    // path from this node to the top. A node is marked only when finished.
    stack.push_back(const_cast<Node*>(this));
    while (!stack.empty()) {
        Node* t = stack.back();
        // Testing the top before the mark check ends the search as soon as n is pushed.
        if (t == n) {
            found = true;
            stack.clear();
            break;
        }
        if (t->flag<M1>()) {
            stack.pop_back();
            continue;
        }
        // After parent1's subtree is finished and marked, the top is revisited and parent2 is
        // tried. A variable, or a gate whose parents are both marked, is popped and marked as
        // finished.
        if (!t->isVar() && !t->parent1().node()->flag<M1>()) {
            stack.push_back(t->parent1().node());
            continue;
        }
        if (!t->isVar() && !t->parent2().node()->flag<M1>()) {
            stack.push_back(t->parent2().node());
            continue;
        }
        stack.pop_back();
        t->setFlags(M1);
        visited.push_back(t);
    }
    // Only finished nodes carry the mark. Nodes still on the path at a match were never marked, so
    // clearing the stack was enough for them.
    unmark(visited, M1);
    m->unlockFlags<M1>();
    return found;
}

std::set<Node*> Node::cone() {
    const std::vector<Node*> nodes = coneVector();
    // The set orders the cone by pointer value, dropping coneVector's post-order.
    return std::set<Node*>(nodes.begin(), nodes.end());
}

std::vector<Node*> Node::coneVector() {
    std::vector<Node*> result;
    Manager* m = _manager;
    m->lockFlags<M1>();
    // Uses the manager's pending stack instead of the traversal containers, with the result list
    // serving as the visited list for unmarking.
    assert(m->_pending.empty());
    postOrder(
        this, m->_pending, [](Node* t) { return t->flag<M1>(); },
        [&](Node* t) {
            t->setFlags(M1);
            result.push_back(t);
        });
    for (Node* n : result)
        n->clearFlags(M1);
    m->unlockFlags<M1>();
    return result;
}

int Node::depth(int var, bool maximum) const {
    // Maps each cone node to its distance to var along parent edges, or -1 where var is not in
    // that node's cone.
    std::unordered_map<const Node*, int> depths;
    Mark1Walk w(_manager);
    w.post(const_cast<Node*>(this), [&](Node* t) {
        if (t->isVar()) {
            depths[t] = t->varIndex() == var ? 0 : -1;
            return;
        }
        // Relies on the post-order walk finishing both parents first, so both lookups find stored
        // values.
        const int d1 = depths[t->parent1().node()], d2 = depths[t->parent2().node()];
        int d;
        // Example: if parent1 reaches var at depth 1 and parent2 at depth 3, the node gets 2 for
        // the minimum and 4 for the maximum. If only parent2 reaches it, the node gets 4 either
        // way; if neither does, it gets -1.
        if (d1 == -1 && d2 == -1)
            d = -1;
        else if (d1 == -1)
            d = 1 + d2;
        else if (d2 == -1)
            d = 1 + d1;
        else
            d = 1 + (maximum ? std::max(d1, d2) : std::min(d1, d2));
        depths[t] = d;
    });
    // A variable root yields 0 if it is var itself and -1 otherwise.
    return depths[this];
}

int Node::minDepth(int var) const { return depth(var, false); }
int Node::maxDepth(int var) const { return depth(var, true); }

std::map<int, unsigned long> Node::minVarDepth() const {
    // Breadth-first from the root: a node is first reached along a shortest
    // path, so its first depth is its least depth.
    std::map<int, unsigned long> result;
    Mark1Walk w(_manager);
    w.breadthFirst(const_cast<Node*>(this), [&result](Node* t, std::uint64_t depth) {
        // Each node reaches the callback once, so each variable is written once, with its least
        // depth.
        if (t->isVar())
            result[t->varIndex()] = depth;
    });
    return result;
}

std::map<int, unsigned long> Node::maxVarDepth() const {
    std::map<int, unsigned long> result;
    const VarSupport supp = support();
    // Every bit position of the support words is tested, 64 per word, and each support variable
    // costs a separate full walk inside maxDepth.
    for (std::size_t v = 0; v < supp.wordCount() * 64; ++v) {
        if (!supp.contains(v))
            continue;
        const int d = maxDepth(static_cast<int>(v));
        // A support variable is reachable from the root, so its maximum depth is never -1.
        assert(d >= 0);
        result[static_cast<int>(v)] = static_cast<unsigned long>(d);
    }
    return result;
}

std::vector<int> Node::supportBreadthFirst() const {
    std::vector<int> result;
    Mark1Walk w(_manager);
    // Variables come out in breadth-first discovery order, nearest to the root first, each once.
    w.breadthFirst(const_cast<Node*>(this), [&result](Node* t, std::uint64_t) {
        if (t->isVar())
            result.push_back(t->varIndex());
    });
    return result;
}

namespace {

// Cofactor descriptors kept in the scratch words: [0..2] for the variable set
// to false, [3..5] for true. Word 0/3: kind in the low half, membership of the
// cofactor's node set in bit 32. Words 1/4 and 2/5: first and second node.
enum Kind : std::uint32_t { KindFalse = 0, KindTrue = 1, KindAnd = 2, KindInput = 3 };
// Membership sits above the 32-bit kind. kindOf truncates to the low half and so ignores it, while
// setDescriptor overwrites the whole word and so clears it.
constexpr std::uint64_t InSet = std::uint64_t(1) << 32;

inline std::uint32_t kindOf(const Node* n, int d) { return static_cast<std::uint32_t>(n->_scratch[3 * d]); }
inline Node* firstOf(const Node* n, int d) { return reinterpret_cast<Node*>(n->_scratch[3 * d + 1]); }
inline Node* secondOf(const Node* n, int d) { return reinterpret_cast<Node*>(n->_scratch[3 * d + 2]); }
inline void setDescriptor(Node* n, int d, std::uint32_t kind, const Node* first, const Node* second) {
    n->_scratch[3 * d] = kind;
    n->_scratch[3 * d + 1] = reinterpret_cast<std::uintptr_t>(first);
    n->_scratch[3 * d + 2] = reinterpret_cast<std::uintptr_t>(second);
}
// 0: constant false, 1: constant true, -1: not constant.
inline int edgeConstant(const Edge& e, int d) {
    // An inverted edge swaps the constant of its node's cofactor. AND and input kinds are never
    // constant.
    const std::uint32_t k = kindOf(e.node(), d);
    if (k == KindFalse)
        return e.isInverted() ? 1 : 0;
    if (k == KindTrue)
        return e.isInverted() ? 0 : 1;
    return -1;
}

} // namespace

std::size_t Node::remainingNodesAfterQuantification(int var) const {
    // Returns 0 at once when var is outside the support. Otherwise it computes both cofactor
    // descriptors per node, sizes each cofactor's node set, and subtracts the nodes that depend on
    // var and lie in both sets.
    if (!varInSupport(var))
        return 0;
    Manager* m = _manager;
    m->lockFlags<M1 | M2>();
    std::vector<Node*>& stack = m->_traversalStack;
    std::vector<Node*>& visited = m->_traversalVisited;
    assert(stack.empty());
    assert(visited.empty());
    Node* root = const_cast<Node*>(this);
    auto either = [](Node* t) { return (t->flags() & (M1 | M2)) != 0; };

    // First pass. Setting both marks on each node makes it pending for both passes below; d = 0 is
    // var false and d = 1 is var true.
    postOrder(root, stack, either, [&](Node* t) {
        t->setFlags(M1 | M2);
        visited.push_back(t);
        for (int d = 0; d < 2; ++d) {
            // The quantified variable becomes a constant. Any other variable stays itself, as kind
            // AND with no inputs.
            if (t->isVar()) {
                if (t->varIndex() == var)
                    setDescriptor(t, d, d == 0 ? KindFalse : KindTrue, nullptr, nullptr);
                else
                    setDescriptor(t, d, KindAnd, nullptr, nullptr);
                continue;
            }
            const int c1 = edgeConstant(t->parent1(), d), c2 = edgeConstant(t->parent2(), d);
            const bool nand = t->isNAND();
            // Constant propagation. If one input is constant 0, an AND node becomes false and a
            // NAND node true. If input 1 is constant 1, the node forwards to input 2's node. Two
            // constant-1 inputs give true for AND and false for NAND.
            if (c1 == 0 || c2 == 0)
                setDescriptor(t, d, nand ? KindTrue : KindFalse, nullptr, nullptr);
            else if (c1 == 1 && c2 == 1)
                setDescriptor(t, d, nand ? KindFalse : KindTrue, nullptr, nullptr);
            else if (c1 == 1)
                setDescriptor(t, d, KindInput, t->parent2().node(), nullptr);
            else if (c2 == 1)
                setDescriptor(t, d, KindInput, t->parent1().node(), nullptr);
            else
                setDescriptor(t, d, KindAnd, t->parent1().node(), t->parent2().node());
        }
    });

    std::size_t setSize[2] = {0, 0};
    for (int d = 0; d < 2; ++d) {
        // Second pass, once per cofactor. Mark 1 means pending in cofactor 0 and mark 2 pending in
        // cofactor 1, so each node is expanded at most once per pass, and clearing one mark leaves
        // the other pass intact.
        const std::uint32_t pendingMark = d == 0 ? M1 : M2;
        stack.push_back(root);
        while (!stack.empty()) {
            Node* t = stack.back();
            stack.pop_back();
            if ((t->flags() & pendingMark) == 0)
                continue;
            switch (kindOf(t, d)) {
            // An AND kind is a node of the cofactor: it is flagged InSet, counted, and its inputs
            // are followed. A variable has null inputs, so the path stops there.
            case KindAnd:
                t->_scratch[3 * d] |= InSet;
                ++setSize[d];
                if (firstOf(t, d) != nullptr) {
                    stack.push_back(firstOf(t, d));
                    stack.push_back(secondOf(t, d));
                }
                break;
            // An input kind stands for its input, so it is not counted and the walk continues at
            // that node. Constants end the path.
            case KindInput:
                stack.push_back(firstOf(t, d));
                break;
            default:
                break;
            }
            t->clearFlags(pendingMark);
        }
    }
    // Nodes never reached in a pass still hold that pass's mark, so all marks are cleared together
    // here.
    unmark(visited, M1 | M2);

    std::size_t shared = 0;
    // Third pass. Mark 1 means var lies in the node's cone and mark 2 that it does not. Every node
    // gets one of the two, so the `either` predicate sees it as finished.
    postOrder(root, stack, either, [&](Node* t) {
        visited.push_back(t);
        if (t->isVar()) {
            t->setFlags(t->varIndex() == var ? M1 : M2);
            return;
        }
        if (t->parent1().node()->flag<M1>() || t->parent2().node()->flag<M1>()) {
            t->setFlags(M1);
            // Scratch words 0 and 3 still hold the second pass's InSet bits. Nodes never reached
            // in a cofactor keep the clear bit written by setDescriptor.
            if ((t->_scratch[0] & InSet) != 0 && (t->_scratch[3] & InSet) != 0)
                ++shared;
        } else {
            t->setFlags(M2);
        }
    });
    unmark(visited, M1 | M2);
    m->unlockFlags<M1 | M2>();
    // Example: sets of 4 and 3 nodes with 2 shared give 5.
    return setSize[0] + setSize[1] - shared;
}

bool Node::isMultiAnd(std::vector<Edge>& inputs) const {
    // An expandable edge feeds a gate whose function through that edge is the AND of its inputs:
    // either a plain edge into an AND gate or an inverted edge into a NAND gate.
    auto expandable = [](const Edge& e) { return !e.node()->isVar() && e.isInverted() == e.node()->isNAND(); };
    // The node's own two inputs are expanded without checking its own polarity, and at least one
    // of them must be expandable.
    if (isVar() || (!expandable(_parent1) && !expandable(_parent2)))
        return false;
    std::vector<const Node*> stack{this};
    std::set<Edge> inputstemp;
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        assert(!(n->isVar()));
        // Expanding repeatedly flattens the AND tree. A gate reached twice is expanded twice, but
        // the set keeps each leaf edge once, ordered by Edge's comparison.
        for (const Edge& e : {n->_parent1, n->_parent2}) {
            if (expandable(e))
                stack.push_back(e.node());
            else
                inputstemp.insert(e);
        }
    }
    assert(inputstemp.size() >= 2);
    inputs.assign(inputstemp.begin(), inputstemp.end());
    return true;
}

namespace {
// The node computes NOT(P) AND NOT(Q) with P = AND(a, b), Q = AND(c, d).
bool muxShape(const Node* n, Edge& a, Edge& b, Edge& c, Edge& d) {
    if (n->isVar())
        return false;
    const Edge& e1 = n->parent1();
    const Edge& e2 = n->parent2();
    if (e1.node()->isVar() || e2.node()->isVar())
        return false;
    // Each input edge must give the negation of its gate's AND, meaning an inverted edge into an
    // AND gate or a plain edge into a NAND gate. On failure the out-parameters are left untouched.
    if (e1.isInverted() == e1.node()->isNAND() || e2.isInverted() == e2.node()->isNAND())
        return false;
    a = e1.node()->parent1();
    b = e1.node()->parent2();
    c = e2.node()->parent1();
    d = e2.node()->parent2();
    return true;
}
inline bool anti(const Edge& x, const Edge& y) { return Manager::structurallyAntivalent(x, y); }
} // namespace

bool Node::isMuxOrXor() const {
    Edge a, b, c, d;
    if (!muxShape(this, a, b, c, d))
        return false;
    // Any antivalent pair across P and Q is enough, so both multiplexer and XOR shapes pass.
    return anti(a, c) || anti(a, d) || anti(b, c) || anti(b, d);
}

bool Node::isXor() const {
    Edge a, b, c, d;
    if (!muxShape(this, a, b, c, d))
        return false;
    // Both cross pairs must be antivalent. For example, P = AND(x, ~y) and Q = AND(~x, y) match a
    // with c and b with d.
    return (anti(a, c) && anti(b, d)) || (anti(a, d) && anti(b, c));
}

bool Node::isMux() const {
    Edge a, b, c, d;
    if (!muxShape(this, a, b, c, d))
        return false;
    // Needs one antivalent pair as the select and the two remaining inputs on different nodes, as
    // in P = AND(s, t), Q = AND(~s, e) with t and e distinct. An XOR shape fails, because its
    // remaining inputs share a node.
    return (anti(a, c) && b.node() != d.node()) || (anti(a, d) && b.node() != c.node()) ||
           (anti(b, c) && a.node() != d.node()) || (anti(b, d) && a.node() != c.node());
}

std::vector<std::pair<Node*, bool>> InternalEdgeRef::getVariablePolarities() const {
    std::vector<std::pair<Node*, bool>> result;
    if (isConstant())
        return result;
    Manager* m = node()->manager();
    m->lockFlags<M1 | M2>();
    // Uses the pending containers rather than the traversal ones. Mark 2 means a positive
    // occurrence and mark 1 a negative one.
    std::vector<Node*>& stack = m->_pending;
    std::vector<Node*>& visited = m->_pendingVisited;
    assert(stack.empty());
    assert(visited.empty());
    // Mark 2 records a positive occurrence, mark 1 a negative one.
    Node* root = node();
    // The root's mark is its polarity through the edge: negative when the edge is inverted.
    root->setFlags(isInverted() ? M1 : M2);
    visited.push_back(root);
    stack.push_back(root);
    while (!stack.empty()) {
        Node* q = stack.back();
        stack.pop_back();
        // Nodes that already carry both marks were covered by the cone-wide marking below, and
        // variables have no inputs to follow.
        if (q->flag<M1 | M2>() || q->isVar())
            continue;
        assert((q->flags() & (M1 | M2)) != 0);
        const bool qPositive = !q->flag<M1>();
        for (const Edge& e : {q->parent1(), q->parent2()}) {
            Node* t = e.node();
            if (t->flag<M1 | M2>())
                continue;
            // An input's polarity flips when exactly one of the edge inversion and q's NAND flag
            // holds. For example, a positive NAND reached through a plain edge makes its inputs
            // negative, while an inverted edge into a NAND keeps them positive.
            const bool positive = (e.isInverted() != q->isNAND()) ? !qPositive : qPositive;
            const std::uint32_t mark = positive ? M2 : M1;
            // On first arrival the polarity is recorded and the input is explored later. Arriving
            // again with the same polarity adds nothing.
            if ((t->flags() & (M1 | M2)) == 0) {
                t->setFlags(mark);
                visited.push_back(t);
                stack.push_back(t);
            } else if ((t->flags() & mark) == 0) {
                // Reached in both polarities: the whole cone below counts in both.
                const std::size_t height = stack.size();
                stack.push_back(t);
                while (stack.size() > height) {
                    Node* u = stack.back();
                    stack.pop_back();
                    if (u->flag<M1 | M2>())
                        continue;
                    if ((u->flags() & (M1 | M2)) == 0)
                        visited.push_back(u);
                    u->setFlags(M1 | M2);
                    if (!u->isVar()) {
                        stack.push_back(u->parent1().node());
                        stack.push_back(u->parent2().node());
                    }
                }
            }
        }
    }
    // A variable with both marks yields two entries, the negative one first.
    for (Node* n : visited) {
        if (n->isVar()) {
            if (n->flag<M1>())
                result.emplace_back(n, false);
            if (n->flag<M2>())
                result.emplace_back(n, true);
        }
        n->clearFlags(M1 | M2);
    }
    visited.clear();
    m->unlockFlags<M1 | M2>();
    return result;
}

std::vector<Literal> EdgeRef::variablePolarities() const {
    std::vector<Literal> result;
    for (const auto& occurrence : getInternal().getVariablePolarities())
        result.push_back({static_cast<unsigned>(occurrence.first->varIndex()), !occurrence.second});
    return result;
}

namespace {
// An edge whose function is the AND of its node's two inputs.
bool isPlainConjunction(const Edge& e) {
    return !e.isConstant() && !e.node()->isVar() && e.isInverted() == e.node()->isNAND();
}
Literal literalOf(const Edge& e) { return {static_cast<unsigned>(e.node()->varIndex()), e.isInverted()}; }
} // namespace

std::vector<Literal> EdgeRef::conjunctionLiterals() const {
    std::vector<Literal> result;
    const Edge root = getInternal();
    // A constant gives no literals, and a variable edge gives its one literal. Any other edge that
    // is not a plain conjunction gives none.
    if (root.isConstant())
        return result;
    if (root.node()->isVar()) {
        result.push_back(literalOf(root));
        return result;
    }
    if (!isPlainConjunction(root))
        return result;
    // The walk object only claims mark 1 and, on return, clears the gates recorded in visited
    // below.
    Mark1Walk w(root.node()->manager());
    std::vector<Node*>& stack = w.m->_traversalStack;
    std::vector<Node*>& visited = w.m->_traversalVisited;
    root.node()->setFlags(M1);
    visited.push_back(root.node());
    stack.push_back(root.node());
    while (!stack.empty()) {
        Node* t = stack.back();
        stack.pop_back();
        // Variables are not marked, so a variable reached through two gates is listed twice. Gates
        // are marked when pushed, so each is expanded once. Inputs that are neither variables nor
        // plain conjunctions add nothing.
        for (const Edge& input : {t->parent1(), t->parent2()}) {
            if (input.isConstant())
                continue;
            if (input.node()->isVar()) {
                result.push_back(literalOf(input));
            } else if (isPlainConjunction(input) && !input.node()->flag<M1>()) {
                input.node()->setFlags(M1);
                visited.push_back(input.node());
                stack.push_back(input.node());
            }
        }
    }
    return result;
}

// ---- Multi-cone queries ------------------------------------------------------------

std::size_t Manager::sharedSize(const std::vector<Node*>& nodes) const {
    // Marks persist across the roots, so a node in several cones is counted once. Null entries are
    // skipped.
    Mark1Walk w(const_cast<Manager*>(this));
    for (Node* n : nodes)
        if (n != nullptr)
            w.post(n, [](Node*) {});
    // Read before the walk's destructor clears the list.
    return _traversalVisited.size();
}

std::size_t Manager::sharedSize(const std::vector<EdgeRef>& edges) const {
    // Constant edges have no node and so add nothing.
    std::vector<Node*> nodes;
    for (const EdgeRef& e : edges)
        if (!e.getInternal().isConstant())
            nodes.push_back(e.getInternal().node());
    return sharedSize(nodes);
}

std::vector<int> Manager::sharedSupport(const std::vector<Node*>& nodes) const {
    std::vector<int> result;
    if (nodes.empty())
        return result;
    // An empty list returns before mark 1 is claimed.
    Mark1Walk w(const_cast<Manager*>(this));
    for (Node* n : nodes)
        if (n != nullptr)
            w.post(n, [&result](Node* t) {
                if (t->isVar())
                    result.push_back(t->varIndex());
            });
    return result;
}

std::vector<int> Manager::sharedSupport(const std::vector<EdgeRef>& edges) const {
    std::vector<Node*> nodes;
    for (const EdgeRef& e : edges)
        if (!e.getInternal().isConstant())
            nodes.push_back(e.getInternal().node());
    return sharedSupport(nodes);
}

std::vector<int> Manager::sharedSupport(const std::vector<Edge>& edges) const {
    std::vector<Node*> nodes;
    for (const Edge& e : edges)
        if (!e.isConstant())
            nodes.push_back(e.node());
    return sharedSupport(nodes);
}

} // namespace pravix
