// The external reference table behind every `EdgeRef`. A slot holds the one
// counted edge of a function and the number of handles naming it, so copying
// a handle touches one integer and the graph holds one reference per function.
// The FRAIG pass rewrites the edges of live slots in place, which is how
// handles follow merged nodes without being visited.
//
// The table also counts the handles that name it (constants included) and
// outlives its manager while any of them remains: a handle released after its
// manager is gone then finds a valid table with all slots free, instead of
// freed memory.
#pragma once

#include "core/edge.hpp"
#include "pravix/edge_ref.hpp"

#include <cstdint>
#include <map>
#include <vector>

namespace pravix {

class ExtRefTable {
public:
    struct Slot {
        std::int32_t _refCount = 0;
        InternalEdgeRef _target;
    };

    ExtRefTable() = default;
    ~ExtRefTable();
    ExtRefTable(const ExtRefTable&) = delete;
    ExtRefTable& operator=(const ExtRefTable&) = delete;

    int insert(const InternalEdgeRef& e);
    const InternalEdgeRef& lookup(int index) const;
    void ref(int index);
    void deref(int index);
    void clear();
    void rebuildMap();

    // Live-handle bookkeeping that keeps the table valid after its manager.
    void addHandle() { ++_handles; }
    void dropHandle() {
        if (--_handles == 0 && _orphaned)
            delete this;
    }
    // Called by the manager's destructor after clear(): deletes the table now
    // or when its last handle goes.
    void orphan();
    bool orphaned() const { return _orphaned; }

    std::vector<Slot>& slots() { return _slots; }
    const std::vector<Slot>& slots() const { return _slots; }
    std::size_t mapSize() const { return _slotOfEdge.size(); }
    std::size_t freeSlotCount() const { return _freeSlots.size(); }

private:
    std::vector<Slot> _slots;
    std::map<std::uint64_t, int> _slotOfEdge;
    std::vector<int> _freeSlots;
    std::uint64_t _handles = 0;
    bool _orphaned = false;
};

// Handles of the edges of v in table, and the edges behind handles.
std::vector<EdgeRef> toEdgeRefVector(ExtRefTable* table, const std::vector<InternalEdgeRef>& v);
std::vector<InternalEdgeRef> toInternalVector(const std::vector<EdgeRef>& v);

} // namespace pravix
