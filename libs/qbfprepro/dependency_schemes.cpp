// Dependency schemes: which dependencies of an existential on a universal
// cannot matter (forward forms remove them) and which missing ones could be
// added (inverse forms). Every decision reads the instance's own _depend;
// results go only into the table passed in.
#include "instance.hpp"

#include <cassert>
#include <iostream>

namespace qbf {

namespace {

// Triangle runs one search from both literals of u together, and Quadrangle runs one search per
// polarity. Remove looks only at pairs present in _depend, and Add only at pairs missing from it.
enum class SchemeShape { Triangle, Quadrangle };
enum class SchemeDirection { Remove, Add };

} // namespace

void Instance::removeDependency(unsigned var1, unsigned var2, DependencyTable& depend)
{
    assert(var1 < static_cast<unsigned>(_variables) && var2 < static_cast<unsigned>(_variables));
    assert(isUniversal(var1) != isUniversal(var2));
    // Erased in both directions, matching the two-way storage of the table.
    depend[var1].erase(var2);
    depend[var2].erase(var1);
    ++success_scheme_removed_dependencies;
}

void Instance::addDependency(unsigned var1, unsigned var2, DependencyTable& depend)
{
    assert(isUniversal(var1) != isUniversal(var2));
    assert(depend.size() == static_cast<unsigned int>(_variables));
    assert(var1 < depend.size());
    assert(var2 < depend.size());
    // The pair is inserted in both directions, and only when both variables are active.
    if (info(lit(static_cast<int>(var1))).active() && info(lit(static_cast<int>(var2))).active()) {
        depend[var1].insert(var2);
        depend[var2].insert(var1);
    }
    ++success_scheme_added_dependencies;
}

void Instance::printDependencyChange(unsigned a, unsigned b, bool deleted)
{
    if (deleted)
        std::cout << "Deleted dependency: Variable " << a << " is independent on variable " << b << std::endl;
    else
        std::cout << "Added dependency: Variable " << a << " depends on variable " << b << std::endl;
}

namespace {

// The common frame of the four schemes.
bool applyScheme(Instance& instance, SchemeShape shape, SchemeDirection direction, bool rp, bool ref,
                 DependencyTable& depend)
{
    const int variables = instance._variables;
    if (variables <= 1) return false;
    // One mark per literal index. seenNeg is only read by the quadrangle tests, so it stays empty
    // for Triangle.
    const std::size_t marks = 2 * static_cast<std::size_t>(variables) + 2;
    std::vector<bool> seenPos(marks);
    std::vector<bool> seenNeg(shape == SchemeShape::Quadrangle ? marks : 0);
    bool changed = false;
    for (int u = 1; u < variables; ++u) {
        if (!instance.info(lit(u)).active() || !instance.isUniversal(static_cast<unsigned>(u))) continue;
        // The searches pass only through existentials that depend on u according to the instance's
        // own _depend, not the table being changed.
        const auto filter = [&instance, u](int x) {
            return !instance.isUniversal(static_cast<unsigned>(x)) &&
                   instance.depends(static_cast<unsigned>(x), static_cast<unsigned>(u));
        };
        const auto search = [&](const std::vector<int>& start, std::vector<bool>& seen) {
            // The marks are cleared before every search, so the result for one universal never
            // leaks into the next.
            std::fill(seen.begin(), seen.end(), false);
            if (rp)
                instance.searchResolutionPath(start, filter, seen);
            else
                instance.searchPath(start, filter, seen);
        };
        if (shape == SchemeShape::Triangle) {
            search({negate(lit(u)), lit(u)}, seenPos);
        } else {
            search({lit(u)}, seenPos);
            search({negate(lit(u))}, seenNeg);
        }
        for (int e = 1; e < variables; ++e) {
            if (instance.isUniversal(static_cast<unsigned>(e)) || !instance.info(lit(e)).active()) continue;
            const bool present = instance.depends(static_cast<unsigned>(e), static_cast<unsigned>(u));
            if (present != (direction == SchemeDirection::Remove)) continue;
            const int ep = lit(e);
            const int en = negate(ep);
            bool keep;
            if (shape == SchemeShape::Triangle) {
                // Without ref, reaching either literal of e keeps the current state. With ref,
                // both literals must be reached. For example, with Remove and ref false, the
                // dependency stays if only -e was reached from u's literals, and it is removed if
                // neither literal was.
                keep = ref ? seenPos[ep] && seenPos[en] : seenPos[ep] || seenPos[en];
            } else if (direction == SchemeDirection::Remove) {
                // For removal in the quadrangle with ref, the positive literal of e must be
                // reached both from u and from -u. Without ref, some literal of e must be reached
                // from each polarity.
                keep = ref ? seenPos[ep] && seenNeg[ep]
                           : (seenPos[ep] || seenPos[en]) && (seenNeg[ep] || seenNeg[en]);
            } else {
                // For adding with ref, one of the two searches must reach both literals of e.
                // Without ref, the test is the same as for removal.
                keep = ref ? (seenPos[ep] && seenPos[en]) || (seenNeg[ep] && seenNeg[en])
                           : (seenPos[ep] || seenPos[en]) && (seenNeg[ep] || seenNeg[en]);
            }
            if (keep) continue;
            if (direction == SchemeDirection::Remove)
                instance.removeDependency(static_cast<unsigned>(e), static_cast<unsigned>(u), depend);
            else
                instance.addDependency(static_cast<unsigned>(u), static_cast<unsigned>(e), depend);
            changed = true;
        }
    }
    return changed;
}

} // namespace

// rp selects the resolution-path search instead of the plain path search, and ref selects the
// stricter keep test. The result is whether any pair changed.
bool Instance::standardTriangleDep(bool rp, bool ref, DependencyTable& depend)
{
    return applyScheme(*this, SchemeShape::Triangle, SchemeDirection::Remove, rp, ref, depend);
}

bool Instance::strictStandardQuadrangleDep(bool rp, bool ref, DependencyTable& depend)
{
    return applyScheme(*this, SchemeShape::Quadrangle, SchemeDirection::Remove, rp, ref, depend);
}

bool Instance::invStandardTriangleDep(bool rp, bool ref, DependencyTable& depend)
{
    return applyScheme(*this, SchemeShape::Triangle, SchemeDirection::Add, rp, ref, depend);
}

bool Instance::invStrictStandardQuadrangleDep(bool rp, bool ref, DependencyTable& depend)
{
    return applyScheme(*this, SchemeShape::Quadrangle, SchemeDirection::Add, rp, ref, depend);
}

} // namespace qbf
