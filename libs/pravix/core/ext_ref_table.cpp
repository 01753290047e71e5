/*
 * Gives each non-constant edge word one counted slot, found through the word-to-slot map, so
 * inserting the same edge again bumps a count instead of taking a new reference. The constants map
 * to indices -1 and -2 and never occupy a slot. Freed slot indices are reused from the back of the
 * free list. Once the table is orphaned, ref() and deref() ignore every index.
 */
#include "core/ext_ref_table.hpp"

#include <cassert>

namespace pravix {

namespace {
const InternalEdgeRef& constantEdge(bool value) {
    // Constants hold no reference, so one process-wide pair serves every table.
    static const InternalEdgeRef constFalse;
    static const InternalEdgeRef constTrue(nullptr, true);
    return value ? constTrue : constFalse;
}
} // namespace

ExtRefTable::~ExtRefTable() { clear(); }

// Constants are answered before the orphan assertion, so an orphaned table still hands out
// constant indices. Inserting one edge twice returns the same index with a count of 2.
int ExtRefTable::insert(const InternalEdgeRef& e) {
    const std::uint64_t w = e.word();
    if (w == 0)
        return -1;
    if (w == 1)
        return -2;
    assert(!_orphaned);
    auto it = _slotOfEdge.find(w);
    if (it != _slotOfEdge.end()) {
        ++_slots[static_cast<std::size_t>(it->second)]._refCount;
        return it->second;
    }
    if (_freeSlots.empty()) {
        _slots.emplace_back();
        Slot& s = _slots.back();
        s._refCount = 1;
        s._target = e;
        const int index = static_cast<int>(_slots.size() - 1);
        _slotOfEdge[w] = index;
        return index;
    }
    // The most recently freed index is reused first, and copying e into the slot takes the slot's
    // own reference.
    const int index = _freeSlots.back();
    _freeSlots.pop_back();
    Slot& t = _slots[static_cast<std::size_t>(index)];
    assert(t._refCount == 0);
    t._target = e;
    t._refCount = 1;
    _slotOfEdge[w] = index;
    return index;
}

const InternalEdgeRef& ExtRefTable::lookup(int index) const {
    if (index == -1)
        return constantEdge(false);
    if (index == -2)
        return constantEdge(true);
    const Slot& t = _slots[static_cast<std::size_t>(index)];
    assert(t._refCount > 0);
    return t._target;
}

void ExtRefTable::ref(int index) {
    if (index < 0 || _orphaned)
        return;
    Slot& t = _slots[static_cast<std::size_t>(index)];
    assert(t._refCount >= 0);
    ++t._refCount;
}

void ExtRefTable::deref(int index) {
    // After the manager is gone every slot is free and its graph is gone too.
    if (index < 0 || _orphaned)
        return;
    Slot& t = _slots[static_cast<std::size_t>(index)];
    assert(t._refCount >= 1);
    if (--t._refCount > 0)
        return;
    // The map entry is erased before clear(), because clear() drops the word that the entry is
    // keyed by.
    _freeSlots.push_back(index);
    _slotOfEdge.erase(t._target.word());
    t._target.clear();
}

// Live slots lose their edges and join the free list. Slots already free are skipped, so no index
// is listed twice. Handles keep their indices, which now name free slots.
void ExtRefTable::clear() {
    for (std::size_t i = 0; i < _slots.size(); ++i) {
        Slot& t = _slots[i];
        if (t._refCount > 0) {
            t._refCount = 0;
            t._target.clear();
            _freeSlots.push_back(static_cast<int>(i));
        }
    }
    _slotOfEdge.clear();
}

// Recomputes the map from the live non-constant slots. If two live slots hold the same word, the
// higher index wins.
void ExtRefTable::rebuildMap() {
    _slotOfEdge.clear();
    for (std::size_t i = 0; i < _slots.size(); ++i) {
        const Slot& t = _slots[i];
        if (t._refCount != 0 && !t._target.isConstant())
            _slotOfEdge[t._target.word()] = static_cast<int>(i);
    }
}

void ExtRefTable::orphan() {
    _orphaned = true;
    if (_handles == 0)
        delete this;
}

} // namespace pravix
