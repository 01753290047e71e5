// Dependency schemes at the end of preprocessing: the dependencies a scheme
// removes or adds become don't-care sets for the dependency-elimination
// script. The instance's own dependency sets stay as they are.
#include "core/henkinsolver.hpp"

#include "base/assertion.hpp"

#include <instance.hpp>

#include <algorithm>
#include <ostream>
#include <iterator>

// Both tables start as copies of the instance's dependency table. The scheme methods edit only
// `changed`, and h_dont_cares gets the difference. DO_NOTHING and TRIVIAL return true with no
// work, and GATE returns false under every option.
bool Henkinsolver::applyDependencyScheme(std::unique_ptr<qbf::Instance>& instance)
{
    const qbf::DependencyTable original = instance->_depend;
    qbf::DependencyTable changed = instance->_depend;
    if (h_dependency_scheme_option == DO_NOTHING || h_dependency_scheme == TRIVIAL) return true;
    if (h_dependency_scheme == GATE) {
        if (h_dependency_scheme_option == DONT_CARE) notices() << "Not yet implemented" << std::endl;
        return false;
    }

    using Scheme = bool (qbf::Instance::*)(bool, bool, qbf::DependencyTable&);
    // The scheme enum splits into three flags. `triangle` picks the standard-triangle pair of
    // methods, while every other scheme uses the strict-standard-quadrangle pair. `rp` and `ref`
    // pass through as the two bool arguments.
    const bool triangle = h_dependency_scheme == STANDARD || h_dependency_scheme == RP_STANDARD ||
                          h_dependency_scheme == REF_TRIANGLE || h_dependency_scheme == RP_REF_TRIANGLE;
    const bool rp = h_dependency_scheme == RP_STANDARD || h_dependency_scheme == RP_STRICT_STANDARD ||
                    h_dependency_scheme == RP_REF_TRIANGLE || h_dependency_scheme == RP_REF_QUADRANGLE;
    const bool ref = h_dependency_scheme == REF_TRIANGLE || h_dependency_scheme == REF_QUADRANGLE ||
                     h_dependency_scheme == RP_REF_TRIANGLE || h_dependency_scheme == RP_REF_QUADRANGLE;
    const Scheme forward = triangle ? &qbf::Instance::standardTriangleDep : &qbf::Instance::strictStandardQuadrangleDep;
    const Scheme inverse =
        triangle ? &qbf::Instance::invStandardTriangleDep : &qbf::Instance::invStrictStandardQuadrangleDep;
    qbf::Instance& in = *instance;

    switch (h_dependency_scheme_option) {
    // REMOVE runs the forward scheme, so the don't-cares are the dependencies it dropped from the
    // original sets.
    case REMOVE: {
        const bool result = (in.*forward)(rp, ref, changed);
        calculateDontCares(original, changed);
        return result;
    }
    // ADD runs the inverse scheme, so the don't-cares are the dependencies it added.
    case ADD: {
        CORVEL_ASSERT(!getOption(CoreOption::SKOLEM_ENABLED));
        const bool result = (in.*inverse)(rp, ref, changed);
        calculateDontCares(original, changed);
        return result;
    }
    // The remaining options run the inverse scheme first, then the forward scheme on a copy of
    // that enlarged table. The don't-cares are what lies between the two results. Only the forward
    // call's result is returned.
    default: {
        CORVEL_ASSERT(!getOption(CoreOption::SKOLEM_ENABLED));
        (in.*inverse)(rp, ref, changed);
        qbf::DependencyTable removed = changed;
        const bool result = (in.*forward)(rp, ref, removed);
        calculateDontCares(removed, changed);
        return result;
    }
    }
}

// For each index whose two sets differ in size, stores the larger set minus the smaller one.
// Example: {1,2,3} against {1,3} gives {2}. Indices with equal sizes keep whatever h_dont_cares
// already held there, or an empty set if the resize added them.
void Henkinsolver::calculateDontCares(const std::vector<std::set<unsigned>>& depend,
                                      const std::vector<std::set<unsigned>>& depend2)
{
    CORVEL_ASSERT(depend.size() == depend2.size());
    h_dont_cares.resize(depend.size());
    for (std::size_t i = 0; i < depend.size(); ++i) {
        if (depend[i].size() == depend2[i].size()) continue;
        const std::set<unsigned>& larger = depend[i].size() > depend2[i].size() ? depend[i] : depend2[i];
        const std::set<unsigned>& smaller = depend[i].size() > depend2[i].size() ? depend2[i] : depend[i];
        std::set<unsigned> difference;
        std::set_difference(larger.begin(), larger.end(), smaller.begin(), smaller.end(),
                            std::inserter(difference, difference.end()));
        h_dont_cares[i] = std::move(difference);
    }
}
