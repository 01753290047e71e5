// Quantification by Shannon expansion: exists x . f = f[x:=1] OR f[x:=0], and
// forall x . f = NOT exists x . NOT f. Lists are quantified one variable at a
// time, in the given order or by an estimate chosen before each step.
#include "core/manager.hpp"

#include <iostream>
#include <map>
#include <set>

namespace pravix {

namespace {

// The after-steps of a quantification step: BDD sweep, then redundant-variable
// removal when the settings ask for it.
void afterStep(Manager* m, InternalEdgeRef& r, bool sweep) {
    if (sweep)
        m->bddSweep(r, false);
    if (!r.isConstant() && m->settings().redundancy_removal == Settings::REDUNDANCY_QUANTIFICATION)
        r.node()->removeRedundantVariables(true);
}

// Between the steps of a list nothing compares nodes by their vectors (unless
// each step removes redundant variables, which switches automatic FRAIGing on
// for a moment), so the intermediate results get none; the result of the list
// gets its vectors when creation is switched back on. Switching back on
// allocates, so it is no destructor's work: after an exception creation stays
// off, which is a consistent state.
bool vectorsOffForList(Manager* m) {
    const bool saved = m->_simCreation;
    if (!m->_automaticFRAIGing && m->settings().redundancy_removal != Settings::REDUNDANCY_QUANTIFICATION)
        m->toggleSimCreation(false);
    return saved;
}

} // namespace

InternalEdgeRef InternalEdgeRef::existentialQ(const InternalEdgeRef& var, bool inner) const {
    assert(!var.isConstant());
    assert(var.node()->isVar());
    if (isConstant())
        return *this;
    Manager* m = node()->manager();
    ++Statistics::instance().quantification;
    if (m->_verbosity > 0)
        std::cout << "quantifying variable " << var << std::endl;
    if (!inner && !node()->varInSupport(var.node()->varIndex()))
        return *this;
    const bool sim = m->_simCreation;
    if (!m->_automaticFRAIGing)
        m->toggleSimCreation(false);
    const InternalEdgeRef c1 = cofactor(var, false);
    const InternalEdgeRef c0 = cofactor(!var, false);
    InternalEdgeRef r = !((!c1) & (!c0));
    m->toggleSimCreation(sim);
    if (!inner)
        afterStep(m, r, m->_sweepAfterQuantification);
    return r;
}

InternalEdgeRef InternalEdgeRef::universalQ(const InternalEdgeRef& var) const {
    return !((!*this).existentialQ(var, false));
}

InternalEdgeRef InternalEdgeRef::existentialQ(const std::vector<InternalEdgeRef>& vars) const {
    if (isConstant())
        return *this;
    Manager* m = node()->manager();
    const bool saved = vectorsOffForList(m);
    InternalEdgeRef r = m->existentialQList(*this, vars);
    m->toggleSimCreation(saved);
    return r;
}

InternalEdgeRef Manager::existentialQList(const InternalEdgeRef& f, const std::vector<InternalEdgeRef>& vars) {
    Manager* m = this;
    InternalEdgeRef r = f;
    const Settings& settings = m->settings();
    if (settings.quantifier_scheduling == Settings::SCHEDULING_NONE) {
        for (std::size_t i = 0; i < vars.size(); ++i) {
            if (m->_verbosity > 0)
                std::cout << "quantification: remaining variables " << vars.size() - i << std::endl;
            if (r.isConstant())
                break;
            if (r.node()->varInSupport(vars[i].node()->varIndex())) {
                m->existentialQInplace(r, vars[i], true);
                afterStep(m, r, m->_sweepAfterQuantification);
            }
        }
        return r;
    }
    std::set<int> S;
    for (const InternalEdgeRef& v : vars)
        S.insert(v.node()->varIndex());
    while (!S.empty() && !r.isConstant()) {
        if (m->_verbosity > 0)
            std::cout << "quantification: remaining variables " << S.size() << std::endl;
        const VarSupport supp = r.node()->support();
        for (auto it = S.begin(); it != S.end();)
            it = supp.contains(static_cast<std::size_t>(*it)) ? std::next(it) : S.erase(it);
        if (S.empty())
            break;
        std::map<int, unsigned long> values;
        if (settings.quantifier_scheduling == Settings::SCHEDULING_REMAINING_NODES) {
            for (int v : S)
                values[v] = r.node()->remainingNodesAfterQuantification(v);
        } else if (settings.quantifier_scheduling == Settings::SCHEDULING_MIN_DEPTH) {
            values = r.node()->minVarDepth();
        } else {
            assert(false && "NEVER_GET_HERE");
        }
        int best = -1;
        unsigned long bestValue = 0;
        for (auto p = S.begin(); p != S.end(); ++p) {
            assert(values.find(*p) != values.end());
            if (best == -1 || values[*p] < bestValue) {
                best = *p;
                bestValue = values[*p];
            }
        }
        S.erase(best);
        const InternalEdgeRef var = m->variableInternal(static_cast<std::size_t>(best));
        r = r.existentialQ(var, true);
        afterStep(m, r, m->_sweepAfterQuantification);
    }
    return r;
}

InternalEdgeRef InternalEdgeRef::universalQ(const std::vector<InternalEdgeRef>& vars) const {
    return !((!*this).existentialQ(vars));
}

void Manager::existentialQInplace(InternalEdgeRef& f, const InternalEdgeRef& var, bool inner) {
    assert(!var.isConstant());
    assert(var.node()->isVar());
    if (f.isConstant())
        return;
    ++Statistics::instance().quantification;
    if (_verbosity > 0)
        std::cout << "quantifying variable " << var << std::endl;
    if (!inner && !f.node()->varInSupport(var.node()->varIndex()))
        return;
    if (f.node()->refCount() == 1)
        _excludedCandidate = f.node();
    // Nothing compares the cofactors' nodes while they are built, so they get
    // no vectors; those still alive at the end of the step get theirs when
    // creation is switched back on. This keeps the vectors of the nodes that
    // die within the step from ever being allocated.
    const bool sim = _simCreation;
    if (!_automaticFRAIGing)
        toggleSimCreation(false);
    InternalEdgeRef c1 = f.cofactor(var, false);
    InternalEdgeRef c0 = f.cofactor(!var, false);
    f.clear();
    f = !((!c1) & (!c0));
    c1.clear();
    c0.clear();
    toggleSimCreation(sim);
    _excludedCandidate = nullptr;
    if (!inner && !f.isConstant())
        afterStep(this, f, true);
}

void Manager::existentialQInplace(InternalEdgeRef& f, const std::vector<InternalEdgeRef>& vars) {
    if (f.isConstant())
        return;
    const bool saved = vectorsOffForList(this);
    for (const InternalEdgeRef& v : vars) {
        if (f.isConstant())
            break;
        if (f.node()->varInSupport(v.node()->varIndex())) {
            existentialQInplace(f, v, true);
            afterStep(this, f, true);
        }
    }
    toggleSimCreation(saved);
}

void Manager::universalQInplace(InternalEdgeRef& f, const std::vector<InternalEdgeRef>& vars) {
    if (f.isConstant())
        return;
    f = !f;
    existentialQInplace(f, vars);
    f = !f;
}

// ---- Handle forms ----------------------------------------------------------------

EdgeRef EdgeRef::existentialQ(const EdgeRef& var) const {
    return wrap(getInternal().existentialQ(var.getInternal(), false));
}

EdgeRef EdgeRef::universalQ(const EdgeRef& var) const { return wrap(getInternal().universalQ(var.getInternal())); }

EdgeRef EdgeRef::existentialQ(const std::vector<EdgeRef>& vars) const {
    return wrap(getInternal().existentialQ(toInternalVector(vars)));
}

EdgeRef EdgeRef::universalQ(const std::vector<EdgeRef>& vars) const {
    return wrap(getInternal().universalQ(toInternalVector(vars)));
}

} // namespace pravix
