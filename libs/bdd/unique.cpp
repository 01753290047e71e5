// Per-level unique tables: chained hash tables keyed by the two children.
//
// The key leaves out the variable because every node of a table has the variable
// of its level. The hash therefore does not depend on the level, which lets
// reordering move a whole table to another level without rehashing it.
#include "internal.hpp"

#include <cassert>

namespace bdd {

void Manager::initSubtable(Subtable& st, std::size_t slots) {
    unsigned bits = 0;
    while ((std::size_t(1) << bits) < slots) {
        ++bits;
    }
    slots_ -= st.buckets.size();
    st.buckets.assign(std::size_t(1) << bits, kNil);
    slots_ += st.buckets.size();
    st.shift = 64 - bits;
    st.keys = 0;
}

// Doubles the bucket array; chains are short, so relinking is linear in the keys.
void Manager::resizeSubtable(Subtable& st) {
    std::vector<std::uint32_t> old;
    old.swap(st.buckets);
    slots_ -= old.size();
    const std::size_t keys = st.keys;
    initSubtable(st, old.size() * 2);
    for (std::uint32_t head : old) {
        while (head != kNil) {
            const std::uint32_t next = nodes_[head].next;
            insertNode(st, head);
            head = next;
        }
    }
    assert(st.keys == keys);
    (void)keys;
}

}  // namespace bdd
