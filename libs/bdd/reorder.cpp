// Dynamic reordering: in-place swap of adjacent levels, sifting and imposing a
// given order.
//
// A swap rewrites nodes in place, so every edge (external or inside a BDD) keeps
// denoting the same function and referenced handles stay valid. Reordering starts
// with a garbage collection, so every node it meets is alive and the live-node
// count it minimises is simply the number of keys.
#include "internal.hpp"

#include <algorithm>
#include <cassert>

namespace bdd {

namespace {

// Sifting bounds in the usual spirit: the largest levels are sifted first, a
// variable stops moving in one direction once the BDDs grew by a fifth over the
// best size seen, and one reordering does a bounded amount of work.
constexpr std::size_t kSiftMaxVars = 1000;
constexpr std::size_t kSiftMaxSwaps = 2000000;

}  // namespace

void Manager::beginReorder() {
    garbageCollect();
    // A swap scans the bucket arrays of its two levels: sized to their keys,
    // a swap costs what those levels hold.
    for (Subtable& st : subtables_)
        shrinkSubtable(st);
    reordering_ = true;
}

void Manager::endReorder() {
    reordering_ = false;
    assert(dead_ == 0);
}

// Swaps the variables at levels x and x + 1. A node f of the upper variable a
// with children f1, f0 becomes a node of the lower variable b with children
// (a ? f11 : f01) and (a ? f10 : f00); nodes of a that do not depend on b only
// move down a level, and nodes of b left without parents die.
void Manager::swapLevels(std::uint32_t x) {
    const std::uint32_t y = x + 1;
    const std::uint32_t a = invPerm_[x];
    const std::uint32_t b = invPerm_[y];
    std::vector<std::uint32_t>& rebuild = rebuild_;
    rebuild.clear();
    if (subtables_[x].keys != 0 && subtables_[y].keys != 0) {
        Subtable& sx = subtables_[x];
        for (std::uint32_t& head : sx.buckets) {
            std::uint32_t* link = &head;
            while (*link != kNil) {
                const std::uint32_t n = *link;
                const std::uint32_t t = nodes_[n].then_ >> 1;
                const std::uint32_t e = nodes_[n].else_ >> 1;
                if ((t != 0 && nodes_[t].var == b) || (e != 0 && nodes_[e].var == b)) {
                    *link = nodes_[n].next;
                    --sx.keys;
                    rebuild.push_back(n);
                } else {
                    link = &nodes_[n].next;
                }
            }
        }
    }
    // Tables are keyed by children only, so they move with their variable as a whole.
    std::swap(subtables_[x], subtables_[y]);
    perm_[a] = y;
    perm_[b] = x;
    invPerm_[x] = b;
    invPerm_[y] = a;
    if (rebuild.empty()) {
        return;
    }
    for (std::uint32_t n : rebuild) {
        const std::uint32_t f1 = nodes_[n].then_;
        const std::uint32_t f0 = nodes_[n].else_;
        std::uint32_t f11 = f1, f10 = f1, f01 = f0, f00 = f0;
        if ((f1 >> 1) != 0 && nodes_[f1 >> 1].var == b) {
            f11 = nodes_[f1 >> 1].then_;
            f10 = nodes_[f1 >> 1].else_;
        }
        if ((f0 >> 1) != 0 && nodes_[f0 >> 1].var == b) {
            f01 = nodes_[f0 >> 1].then_ ^ (f0 & 1u);
            f00 = nodes_[f0 >> 1].else_ ^ (f0 & 1u);
        }
        refNode(f11 >> 1);
        refNode(f01 >> 1);
        const std::uint32_t t = makeNode(a, y, f11, f01);
        refNode(f10 >> 1);
        refNode(f00 >> 1);
        const std::uint32_t e = makeNode(a, y, f10, f00);
        assert((t & 1u) == 0 && t != e);
        nodes_[n].var = b;
        nodes_[n].then_ = t;
        nodes_[n].else_ = e;
        Subtable& upper = subtables_[x];
        insertNode(upper, n);
        if (upper.keys > upper.buckets.size()) {
            resizeSubtable(upper);
        }
        derefNode(f1 >> 1);
        derefNode(f0 >> 1);
    }
    if (dead_ == 0) {
        return;
    }
    // Only nodes of b can have lost their last parent: every child of such a node
    // is now a child of a new node of a.
    Subtable& upper = subtables_[x];
    for (std::uint32_t& head : upper.buckets) {
        std::uint32_t* link = &head;
        while (*link != kNil) {
            const std::uint32_t n = *link;
            if (nodes_[n].ref == kDead) {
                *link = nodes_[n].next;
                nodes_[n].next = freeList_;
                freeList_ = n;
                --upper.keys;
                --keys_;
                --dead_;
            } else {
                link = &nodes_[n].next;
            }
        }
    }
    assert(dead_ == 0);
}

void Manager::siftVariable(unsigned var, std::uint32_t first, std::uint32_t last, std::size_t& swapBudget) {
    std::uint32_t pos = perm_[var];
    std::size_t best = keys_;
    std::uint32_t bestPos = pos;
    // Past the time limit the variable stops where it is: every position is
    // a valid order, and the operation that asked for the reordering fails
    // with the time limit anyway.
    const auto tooLarge = [&] {
        if (timeLimited_ && (swapBudget & 63) == 0 && pollTime())
            swapBudget = 0;
        return keys_ * 5 > best * 6;
    };
    const auto note = [&] {
        if (keys_ < best) {
            best = keys_;
            bestPos = pos;
        }
    };
    const auto down = [&] {
        while (pos < last && swapBudget != 0) {
            swapLevels(pos);
            ++pos;
            --swapBudget;
            note();
            if (tooLarge()) {
                break;
            }
        }
    };
    const auto up = [&] {
        while (pos > first && swapBudget != 0) {
            swapLevels(pos - 1);
            --pos;
            --swapBudget;
            note();
            if (tooLarge()) {
                break;
            }
        }
    };
    // Toward the nearer end first: that way is cheaper to walk twice.
    if (last - pos < pos - first) {
        down();
        up();
    } else {
        up();
        down();
    }
    if (swapBudget == 0 && abort_ == Abort::TimeLimit)
        return;
    while (pos < bestPos) {
        swapLevels(pos++);
    }
    while (pos > bestPos) {
        swapLevels(--pos);
    }
}

void Manager::sift() {
    if (abort_ == Abort::Reorder) {
        abort_ = Abort::None;
    }
    beginReorder();
    std::vector<std::pair<std::size_t, unsigned>> bySize;
    // Moving a variable beyond the outermost levels that hold nodes changes no
    // size, and swaps inside that range keep every node inside it; so sifting
    // stays within it, which matters when most variables are unused.
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    for (std::uint32_t lvl = 0; lvl < subtables_.size(); ++lvl) {
        if (subtables_[lvl].keys != 0) {
            if (bySize.empty()) {
                first = lvl;
            }
            last = lvl;
            bySize.emplace_back(subtables_[lvl].keys, invPerm_[lvl]);
        }
    }
    std::sort(bySize.begin(), bySize.end(), [](const auto& l, const auto& r) {
        return l.first != r.first ? l.first > r.first : l.second < r.second;
    });
    if (bySize.size() > kSiftMaxVars) {
        bySize.resize(kSiftMaxVars);
    }
    std::size_t swapBudget = kSiftMaxSwaps;
    if (first < last) {
        for (const auto& entry : bySize) {
            siftVariable(entry.second, first, last, swapBudget);
            if (swapBudget == 0) {
                break;
            }
        }
    }
    endReorder();
    // A sifting cut short by the time limit leaves no abort behind: an
    // operation that asked for it sees the limit at its next poll.
    if (abort_ == Abort::TimeLimit) {
        abort_ = Abort::None;
    }
    ++reorderings_;
    // Let the BDDs double before the next automatic reordering.
    nextReorder_ = 2 * nodeCount();
}

void Manager::reduceHeap(std::size_t minSize) {
    if (nodeCount() < minSize) {
        return;
    }
    sift();
}

bool Manager::shuffleHeap(const std::vector<unsigned>& order) {
    const unsigned n = numVars();
    if (order.size() != n) {
        return false;
    }
    std::vector<char> seen(n, 0);
    for (unsigned v : order) {
        if (v >= n || seen[v]) {
            return false;
        }
        seen[v] = 1;
    }
    beginReorder();
    for (std::uint32_t lvl = 0; lvl < n; ++lvl) {
        const unsigned v = order[lvl];
        while (perm_[v] > lvl) {
            swapLevels(perm_[v] - 1);
        }
    }
    endReorder();
    return true;
}

}  // namespace bdd
