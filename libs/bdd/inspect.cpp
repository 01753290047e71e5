// Read-only walks over a BDD: DAG size, support and evaluation.
#include "internal.hpp"

#include <algorithm>

namespace bdd {

void Manager::newEpoch() {
    // When the counter wraps to zero, every mark is cleared and the epoch restarts at 1, so marks
    // left from earlier walks never equal the current epoch.
    if (++epoch_ == 0) {
        std::fill(marks_.begin(), marks_.end(), 0);
        epoch_ = 1;
    }
}

// Counts each distinct node reachable from f once, the constant node included, ignoring complement
// bits so f and its negation give the same size; the walk only pops entries above base, leaving
// any older contents of work_ untouched.
std::size_t Manager::dagSize(Bdd f) {
    newEpoch();
    std::size_t count = 0;
    const std::size_t base = work_.size();
    work_.push_back(f.bits() >> 1);
    while (work_.size() > base) {
        const std::uint32_t n = work_.back();
        work_.pop_back();
        if (marks_[n] == epoch_) {
            continue;
        }
        marks_[n] = epoch_;
        ++count;
        if (n != 0) {
            work_.push_back(nodes_[n].else_ >> 1);
            work_.push_back(nodes_[n].then_ >> 1);
        }
    }
    return count;
}

// Returns variable indices, not levels, in ascending order; the constant node is skipped, so a
// constant function has an empty support.
std::vector<unsigned> Manager::supportIndices(Bdd f) {
    newEpoch();
    std::vector<char> inSupport(numVars(), 0);
    const std::size_t base = work_.size();
    work_.push_back(f.bits() >> 1);
    while (work_.size() > base) {
        const std::uint32_t n = work_.back();
        work_.pop_back();
        if (n == 0 || marks_[n] == epoch_) {
            continue;
        }
        marks_[n] = epoch_;
        inSupport[nodes_[n].var] = 1;
        work_.push_back(nodes_[n].else_ >> 1);
        work_.push_back(nodes_[n].then_ >> 1);
    }
    std::vector<unsigned> support;
    for (unsigned v = 0; v < inSupport.size(); ++v) {
        if (inSupport[v]) {
            support.push_back(v);
        }
    }
    return support;
}

bool Manager::eval(Bdd f, const std::vector<bool>& assignment) const {
    std::uint32_t e = f.bits();
    while ((e >> 1) != 0) {
        const Node& n = nodes_[e >> 1];
        const bool value = n.var < assignment.size() && assignment[n.var];
        // Complement bits accumulate by XOR along the path, and a variable beyond the assignment
        // reads as false.
        e = (value ? n.then_ : n.else_) ^ (e & 1u);
    }
    // Only a regular edge to node 0, the constant one, is true; for example, an accumulated edge
    // of 1 is its complement and gives false.
    return e == 0;
}

}  // namespace bdd
