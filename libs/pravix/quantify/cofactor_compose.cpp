// Cached rebuilding: cofactors, composition and variable exchange walk the
// cone once, bottom-up over an explicit stack, and build each AND node anew
// from the new edges of its parents. The caches are seeded with the values of
// all variables, so no builder descends into a variable node.
#include "core/manager.hpp"

#include <iostream>

namespace pravix {

namespace {

// Every edge must be a literal: a non-constant edge to a variable node.
void requireVariables(const std::vector<InternalEdgeRef>& edges) {
    // Checked only through assert, so in a build with NDEBUG an edge that is constant or not a
    // variable passes unchecked.
    for (auto var = edges.begin(); var != edges.end(); ++var) {
        assert(!(var->isConstant()));
        assert(var->node()->isVar());
    }
}

// A parent edge that the cofactor marks show to be constant false.
inline bool markedFalse(const Edge& e) {
    // Example: a parent node known to be true (CofactorTrue) reached over an inverted edge is
    // false; a node known to be false reached over a plain edge is false too.
    const Node* p = e.node();
    return (p->flag<Node::CofactorTrue>() && e.isInverted()) || (p->flag<Node::CofactorFalse>() && !e.isInverted());
}

} // namespace

// Post-order rebuild of root's cone over the manager's shared stack: a node stays on the stack
// until both parents have cache entries, then its new edge is the AND of their cached values,
// complemented for a NAND. With COFACTOR set, a parent that the marks show to be false decides the
// node before its other parent is ever visited.
template <bool COFACTOR> static void buildWithCache(Manager& m, Node* root, const char* who) {
    std::vector<Node*>& pending = m._rebuildStack;
    auto& cache = m._cache;
    // Every node on the stack holds a reference, so a garbage collection
    // started by an AND during the build cannot free it.
    m.ref(root);
    pending.push_back(root);
    while (!pending.empty()) {
        Node* n = pending.back();
        if (n->isCacheValid()) {
            pending.pop_back();
            m.deref(n);
            continue;
        }
        const Edge e1 = n->parent1(), e2 = n->parent2();
        // A false input fixes the node: an AND becomes false and a NAND true. The node is marked
        // too, so that its own users can short-circuit in turn.
        if (COFACTOR && (markedFalse(e1) || markedFalse(e2))) {
            assert(!(pending.back()->isCacheValid()));
            if (n->isNAND()) {
                cache.insert(n, InternalEdgeRef(nullptr, true));
                n->setFlags(Node::CofactorTrue);
            } else {
                cache.insert(n, InternalEdgeRef());
                n->setFlags(Node::CofactorFalse);
            }
            pending.pop_back();
            m.deref(n);
            continue;
        }
        // The first parent is built before the second; n stays on the stack and is looked at again
        // once the pushed parent is done.
        if (!e1.node()->isCacheValid()) {
            m.ref(e1.node());
            pending.push_back(e1.node());
            continue;
        }
        if (!e2.node()->isCacheValid()) {
            m.ref(e2.node());
            pending.push_back(e2.node());
            continue;
        }
        // Copies: the AND may restructure nodes in place and release entries.
        const InternalEdgeRef v1 = cache.lookup(e1.node()).notIf(e1.isInverted());
        const InternalEdgeRef v2 = cache.lookup(e2.node()).notIf(e2.isInverted());
        InternalEdgeRef result = v1 & v2;
        if (n->isNAND())
            result = !result;
        // If the AND already gave n an entry, that entry is kept, and debug builds assert that it
        // is equivalent to the new result.
        if (!n->isCacheValid()) {
            cache.insert(n, result);
        } else {
            std::cout << who << ": triggering sat check" << std::endl;
            assert(functionallyEquivalent(cache.lookup(pending.back()), result));
        }
        // Marking constant results spreads the short-circuit upward. Example: if x:=1 makes AND(x,
        // NOT x) false, every AND above it that uses that node over a plain edge is decided
        // without building its other input.
        if (COFACTOR && result.isConstant())
            n->setFlags(result.word() == 1 ? Node::CofactorTrue : Node::CofactorFalse);
        pending.pop_back();
        m.deref(n);
    }
}

void Manager::buildCofactorRecursiveUsingCache(Node* root) {
    buildWithCache<true>(*this, root, "buildCofactorRecursiveUsingCache");
}

void Manager::buildRecursiveUsingCache(Node* root) { buildWithCache<false>(*this, root, "buildRecursiveUsingCache"); }

// Each node gets a pair of edges in place of one value. Both components are built by the same
// post-order walk as buildWithCache, with the same references held on stacked nodes.
void Manager::buildRecursiveUsingPairCache(Node* root) {
    using Pair = std::pair<InternalEdgeRef, InternalEdgeRef>;
    std::vector<Node*>& pending = _rebuildStack;
    // Complementing a pair (a, b) gives (NOT b, NOT a).
    auto valueOf = [this](const Edge& e) {
        const Pair& p = _pairCache.lookup(e.node());
        return e.isInverted() ? Pair(!p.second, !p.first) : Pair(p.first, p.second);
    };
    ref(root);
    pending.push_back(root);
    while (!pending.empty()) {
        Node* n = pending.back();
        if (n->isZCacheValid()) {
            pending.pop_back();
            deref(n);
            continue;
        }
        const Edge e1 = n->parent1(), e2 = n->parent2();
        if (!e1.node()->isZCacheValid()) {
            ref(e1.node());
            pending.push_back(e1.node());
            continue;
        }
        if (!e2.node()->isZCacheValid()) {
            ref(e2.node());
            pending.push_back(e2.node());
            continue;
        }
        const Pair v1 = valueOf(e1), v2 = valueOf(e2);
        const InternalEdgeRef second = v1.second & v2.second;
        const InternalEdgeRef first = v1.first & v2.first;
        // A NAND is handled like a complemented AND, so its pair gets the same swap-and-negate as
        // an inverted edge.
        Pair result = n->isNAND() ? Pair(!second, !first) : Pair(first, second);
        if (!n->isZCacheValid())
            _pairCache.insert(n, result);
        pending.pop_back();
        deref(n);
    }
}

// Only variables without an entry get the identity, so replacements seeded first are kept; for
// that reason callers seed their own values before calling this.
void Manager::seedIdentity() {
    for (Node* v : _variables)
        if (!v->isCacheValid())
            _cache.insert(v, InternalEdgeRef(v, false));
}

// Rebuilds each root with every variable in `variables` replaced at once by the replacement at the
// same position. All other variables keep their value.
std::vector<InternalEdgeRef> Manager::vectorCompose(const std::vector<InternalEdgeRef>& roots,
                                                    const std::vector<InternalEdgeRef>& variables,
                                                    const std::vector<InternalEdgeRef>& replacements) {
    assert(variables.size() == replacements.size());
    std::vector<InternalEdgeRef> result;
    if (!variables.empty()) {
        requireVariables(variables);
        // With variables but no roots, the function returns before seeding, so the cache stays
        // empty.
        if (roots.empty())
            return result;
        for (std::size_t i = 0; i < variables.size(); ++i) {
            assert(!(variables[i].node()->isCacheValid()));
            // A negative literal maps its variable to the complemented replacement: for NOT x with
            // replacement g, x is rebuilt as NOT g.
            _cache.insert(variables[i].node(), replacements[i].notIf(variables[i].isInverted()));
        }
    } else if (roots.empty()) {
        return roots;
    }
    seedIdentity();
    result.reserve(roots.size());
    for (const InternalEdgeRef& r : roots) {
        // Constant roots have no node to rebuild and are passed through unchanged.
        if (r.isConstant()) {
            result.push_back(r);
            continue;
        }
        buildRecursiveUsingCache(r.node());
        result.push_back(_cache.lookup(r.node()).notIf(r.isInverted()));
    }
    // Clears the seeds together with the built entries. The not-yet-cached assertions in the next
    // call rely on this.
    clearCofactorCache();
    return result;
}

std::vector<EdgeRef> Manager::vectorCompose(const std::vector<EdgeRef>& roots, const std::vector<EdgeRef>& variables,
                                            const std::vector<EdgeRef>& replacements) {
    const std::vector<InternalEdgeRef> r =
        vectorCompose(toInternalVector(roots), toInternalVector(variables), toInternalVector(replacements));
    return toEdgeRefVector(_extRefTable, r);
}

// ---- Cofactors, composition, exchange ---------------------------------------------

namespace {
// Seeds the cofactor cache for one literal in one pass over the variables:
// the literal's variable gets its value, every other variable itself.
void seedLiteral(Manager* m, const InternalEdgeRef& literal) {
    // Unlike seedIdentity, this inserts an entry for every variable without checking for an
    // existing one. The literal x gives its variable the constant (nullptr, true), and NOT x gives
    // (nullptr, false).
    Node* v = literal.node();
    for (Node* u : m->_variables) {
        if (u == v)
            m->_cache.insert(u, InternalEdgeRef(nullptr, !literal.isInverted()));
        else
            m->_cache.insert(u, InternalEdgeRef(u, false));
    }
}
} // namespace

InternalEdgeRef InternalEdgeRef::cofactor(const InternalEdgeRef& var, bool checkSupport) const {
    assert(!var.isConstant());
    assert(var.node()->isVar());
    ++Statistics::instance().cofactor;
    if (isConstant())
        return *this;
    Manager* m = node()->manager();
    if (m->_verbosity > 0) {
        std::cout << "cofactor " << var << std::endl;
        std::cout << "variables in cone: " << node()->support().vars() << std::endl;
        m->printStatistics(std::cout);
    }
    Node* v = var.node();
    // Without a support check, a variable outside the cone still costs a full rebuild of the cone;
    // with it, the function is returned unchanged.
    if (checkSupport && !node()->varInSupport(v->varIndex()))
        return *this;
    seedLiteral(m, var);
    // Marking the variable lets markedFalse decide its direct users. Example: under x:=1, AND(NOT
    // x, y) reaches x over an inverted edge, so it is false before y is built.
    v->setFlags(var.isInverted() ? Node::CofactorFalse : Node::CofactorTrue);
    m->_cofactorVariable = v->varIndex();
    m->buildCofactorRecursiveUsingCache(node());
    m->_cofactorVariable = -1;
    // The lookup must come before clearCofactorCache, which drops the entry.
    InternalEdgeRef result = m->_cache.lookup(node()).notIf(isInverted());
    m->clearCofactorCache();
    if (m->settings().bdd_sweeping == Settings::BDD_SWEEPING_COFACTOR)
        m->bddSweep(result, false);
    return result;
}

InternalEdgeRef InternalEdgeRef::cofactor(const std::vector<InternalEdgeRef>& literals) const {
    requireVariables(literals);
    ++Statistics::instance().cofactor;
    if (isConstant())
        return *this;
    Manager* m = node()->manager();
    for (auto var = literals.begin(); var != literals.end(); ++var) {
        // Giving the same variable twice fails here, because the first insertion already made its
        // entry valid.
        assert(!(var->node()->isCacheValid()));
        m->_cache.insert(var->node(), InternalEdgeRef(nullptr, !var->isInverted()));
    }
    m->seedIdentity();
    // This uses the builder without short-circuiting, because the variables of a literal list get
    // no CofactorTrue or CofactorFalse marks.
    m->buildRecursiveUsingCache(node());
    InternalEdgeRef result = m->_cache.lookup(node()).notIf(isInverted());
    m->clearCofactorCache();
    if (m->settings().bdd_sweeping == Settings::BDD_SWEEPING_COFACTOR)
        m->bddSweep(result, false);
    return result;
}

std::vector<InternalEdgeRef> InternalEdgeRef::cofactors(const std::vector<InternalEdgeRef>& functions,
                                                        const InternalEdgeRef& var) {
    assert(!var.isConstant());
    assert(var.node()->isVar());
    Manager* m = var.node()->manager();
    // One seeding serves all functions, and the cache is cleared only at the end. Nodes shared
    // between the functions are therefore rebuilt once and reused.
    seedLiteral(m, var);
    for (const InternalEdgeRef& f : functions)
        if (!f.isConstant())
            m->buildCofactorRecursiveUsingCache(f.node());
    std::vector<InternalEdgeRef> result;
    result.reserve(functions.size());
    for (const InternalEdgeRef& f : functions)
        result.push_back(f.isConstant() ? f : m->_cache.lookup(f.node()).notIf(f.isInverted()));
    m->clearCofactorCache();
    return result;
}

InternalEdgeRef InternalEdgeRef::compose(const std::vector<InternalEdgeRef>& vars,
                                         const std::vector<InternalEdgeRef>& replacements) const {
    assert(vars.size() == replacements.size());
    requireVariables(vars);
    ++Statistics::instance().compose;
    if (isConstant())
        return *this;
    Manager* m = node()->manager();
    for (std::size_t i = 0; i < vars.size(); ++i) {
        auto var = vars.begin() + static_cast<std::ptrdiff_t>(i);
        assert(!(var->node()->isCacheValid()));
        m->_cache.insert(var->node(), replacements[i].notIf(var->isInverted()));
    }
    m->seedIdentity();
    m->buildRecursiveUsingCache(node());
    InternalEdgeRef result = m->_cache.lookup(node()).notIf(isInverted());
    m->clearCofactorCache();
    return result;
}

InternalEdgeRef InternalEdgeRef::swapVariables(const std::vector<InternalEdgeRef>& vars1,
                                               const std::vector<InternalEdgeRef>& vars2) const {
    assert(vars1.size() == vars2.size());
    requireVariables(vars1);
    requireVariables(vars2);
    if (isConstant())
        return *this;
    Manager* m = node()->manager();
    for (std::size_t i = 0; i < vars1.size(); ++i) {
        auto var1 = vars1.begin() + static_cast<std::ptrdiff_t>(i);
        auto var2 = vars2.begin() + static_cast<std::ptrdiff_t>(i);
        assert(!(var1->node()->isCacheValid()));
        // Both directions are seeded before the build, so the exchange is simultaneous. Example: x
        // becomes y and y becomes x, with no chance of x becoming y and then x again.
        m->_cache.insert(var1->node(), var2->notIf(var1->isInverted()));
        assert(!(var2->node()->isCacheValid()));
        m->_cache.insert(var2->node(), var1->notIf(var2->isInverted()));
    }
    m->seedIdentity();
    m->buildRecursiveUsingCache(node());
    InternalEdgeRef result = m->_cache.lookup(node()).notIf(isInverted());
    m->clearCofactorCache();
    return result;
}

InternalEdgeRef InternalEdgeRef::composeZ(const std::vector<InternalEdgeRef>& vars,
                                          const std::vector<InternalEdgeRef>& replacements,
                                          const InternalEdgeRef& Z) const {
    assert(vars.size() == replacements.size());
    assert(!(Z.isConstant()) && !(Z.isInverted()) && (Z.node()->isVar()));
    requireVariables(vars);
    ++Statistics::instance().compose;
    if (isConstant())
        return *this;
    Manager* m = node()->manager();
    // A bare variable has no AND cone to walk. It is answered directly: the replacement for the
    // same polarity, or the negated replacement with Z replaced by NOT Z for the opposite
    // polarity.
    if (node()->isVar()) {
        for (std::size_t i = 0; i < vars.size(); ++i) {
            if (vars[i].node() != node())
                continue;
            if (vars[i].isInverted() == isInverted())
                return replacements[i];
            const InternalEdgeRef r = replacements[i].compose({Z}, {!Z});
            return !r;
        }
        return *this;
    }
    for (std::size_t i = 0; i < vars.size(); ++i) {
        auto var = vars.begin() + static_cast<std::ptrdiff_t>(i);
        assert(!(var->node()->isZCacheValid()));
        // The first component of the pair comes from the replacement with Z:=0 and the second from
        // Z:=1. Each is complemented when the variable is given as a negative literal.
        const InternalEdgeRef r1 = replacements[i].cofactor(Z, true);
        const InternalEdgeRef r0 = replacements[i].cofactor(!Z, true);
        m->_pairCache.insert(var->node(),
                             std::make_pair(r0.notIf(var->isInverted()), r1.notIf(var->isInverted())));
    }
    // Variables without a replacement keep their value in both components.
    for (Node* u : m->_variables)
        if (!u->isZCacheValid())
            m->_pairCache.insert(u, std::make_pair(InternalEdgeRef(u, false), InternalEdgeRef(u, false)));
    m->buildRecursiveUsingPairCache(node());
    const auto& entry = m->_pairCache.lookup(node());
    // An inverted root reads its pair swapped and negated, by the same rule that valueOf uses for
    // edges.
    const InternalEdgeRef p0 = isInverted() ? !entry.second : entry.first;
    const InternalEdgeRef p1 = isInverted() ? !entry.first : entry.second;
    const InternalEdgeRef t = Z & p1;
    // The result is p0 OR (Z AND p1), written through the complemented AND as NOT(NOT p0 AND NOT(Z
    // AND p1)).
    InternalEdgeRef result = !((!p0) & (!t));
    m->clearPairCache();
    return result;
}

// ---- Handle forms ----------------------------------------------------------------

EdgeRef EdgeRef::cofactor(const EdgeRef& literal) const {
    // The handle form always checks support, so a literal outside the cone returns the function
    // without a rebuild.
    return wrap(getInternal().cofactor(literal.getInternal(), true));
}

EdgeRef EdgeRef::cofactor(const std::vector<EdgeRef>& literals) const {
    return wrap(getInternal().cofactor(toInternalVector(literals)));
}

EdgeRef EdgeRef::compose(const std::vector<EdgeRef>& vars, const std::vector<EdgeRef>& replacements) const {
    return wrap(getInternal().compose(toInternalVector(vars), toInternalVector(replacements)));
}

} // namespace pravix
