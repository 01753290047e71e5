/*
 * Loads the fixed rewriting database into a DynamicRewritingTable and one record per NPN class,
 * and releases it again. Loading first inserts every AND pair of rwdbAndNodes, then reads a flat
 * stream of class records. Each record takes a table reference on every implementation root it
 * lists. releaseRewriteDatabase gives those references back, and countImplInputs counts how many
 * of the four inputs an implementation depends on.
 */
#include "reduce/rewrite_database.hpp"

#include <bitset>
#include <cassert>

namespace pravix {

void loadRewriteDatabase(DynamicRewritingTable& table, std::vector<NPNClassRecord>& records) {
    // An empty table is needed because the pairs name nodes by their ids: the k-th insert must
    // yield literal 2*(4+k), so k=0 gives 8, and literals 0 to 7 are left to the four inputs.
    assert(table.size() == 0);
    for (std::uint32_t k = 0; k < rwdbAndNodeCount; ++k) {
        // Loading relies on consecutive ids: the pairs name nodes by them.
        const DynamicRewritingTable::Index nodeid = table.insertAnd(rwdbAndNodes[k][0], rwdbAndNodes[k][1]);
        const auto realid = static_cast<DynamicRewritingTable::Index>(2 * (4 + k));
        assert(nodeid == realid);
        (void)nodeid;
        (void)realid;
    }
    // For each class in order, the stream holds size, usedMask and count, followed by count
    // implementation literals.
    records.assign(npn::numClasses, NPNClassRecord());
    const std::int32_t* word = rwdbClassRecords;
    for (NPNClassRecord& record : records) {
        const int size = *word++;
        const int usedMask = *word++;
        const int count = *word++;
        assert(size == -1 || size >= 0);
        assert(usedMask < (1 << 4));
        record.implementations.clear();
        for (int r = 0; r < count; ++r) {
            // This reference is held until releaseRewriteDatabase drops it.
            table.ref(*word);
            record.implementations.push_back(*word++);
        }
        record.size = size;
        record.usedMask = usedMask;
        // inputs is the number of set bits in usedMask; for example, 0b1011 gives 3.
        record.inputs = static_cast<int>(std::bitset<4>(static_cast<unsigned>(usedMask)).count());
    }
}

void releaseRewriteDatabase(DynamicRewritingTable& table, std::vector<NPNClassRecord>& records) {
    for (NPNClassRecord& record : records) {
        for (const int root : record.implementations)
            table.deref(root);
        // Clearing the list means a second release finds nothing left to deref.
        record.implementations.clear();
    }
}

int countImplInputs(const DynamicRewritingTable& table, DynamicRewritingTable::Index i) {
    // Gives a result from 0 to 4, the number of set bits in the node's four-bit support mask.
    return static_cast<int>(std::bitset<4>(table.supportMask(i)).count());
}

} // namespace pravix
