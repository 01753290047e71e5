// The NPN table of all 65536 four-input functions, the dynamic rewriting
// table, and the invariants of the generated implementation database,
// including that every implementation, wired to a cut by the NPN row's
// inverse transformation, reproduces the cut's function.
#include "reduce/npn.hpp"
#include "reduce/rewrite_database.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <set>
#include <vector>

using pravix::DynamicRewritingTable;
using pravix::FourInputFunction;
using pravix::NPNClassRecord;
using pravix::npnRow;
namespace npn = pravix::npn;

namespace {

using Index = DynamicRewritingTable::Index;

// Value of a table literal when input i has the table inputs[i].
unsigned evaluateWith(const DynamicRewritingTable& t, Index root, const unsigned inputs[4]) {
    // Evaluates the cone iteratively in post-order, starting from the root's uncomplemented
    // literal; complement bits are applied only when a literal is read.
    std::vector<std::pair<Index, bool>> stack{{root & ~1, false}};
    // Slots are indexed by id (literal / 2). Ids 0 to 3 are the inputs and AND ids follow from 4,
    // so 4 + size() slots cover every id the table has handed out.
    std::vector<unsigned> value(4 + t.size());
    std::vector<bool> done(value.size(), false);
    for (int i = 0; i < 4; ++i) {
        value[static_cast<std::size_t>(i)] = inputs[i];
        done[static_cast<std::size_t>(i)] = true;
    }
    // An odd literal is the complement of its id. For example, literal 3 reads input 1's table
    // XORed with 0xFFFF.
    auto literal = [&](Index l) { return value[static_cast<std::size_t>(l / 2)] ^ ((l & 1) ? 0xFFFFu : 0u); };
    while (!stack.empty()) {
        const auto [l, expanded] = stack.back();
        stack.pop_back();
        const auto id = static_cast<std::size_t>(l / 2);
        // Inputs are seeded as done, and shared nodes are computed only once, however many parents
        // reach them.
        if (done[id])
            continue;
        const auto& p = t.getAnd(l);
        // On the second visit both fanins were pushed after this entry and so were popped and
        // finished first.
        if (expanded) {
            value[id] = literal(p.first) & literal(p.second);
            done[id] = true;
            continue;
        }
        // Re-pushing the node as expanded before its fanins makes it pop again only after they are
        // done.
        stack.push_back({l, true});
        stack.push_back({p.first & ~1, false});
        stack.push_back({p.second & ~1, false});
    }
    // The mask keeps the result within the 16 bits of a four-input table.
    return literal(root) & 0xFFFFu;
}

// All 768 transformation words in the order that defines the inverse transformation.
std::vector<std::uint32_t> wordsInSearchOrder() {
    // The order is output negation outermost, then the 16 input-negation masks, then the 24
    // permutations produced by next_permutation from the sorted start. That gives 2 × 16 × 24 =
    // 768 words. The test of the inverse transformation depends on exactly this order.
    std::vector<std::uint32_t> words;
    for (unsigned o = 0; o < 2; ++o)
        for (unsigned n = 0; n < 16; ++n) {
            unsigned p[4] = {0, 1, 2, 3};
            do
                words.push_back(npn::makeTransformation(o != 0, n, p));
            while (std::next_permutation(p, p + 4));
        }
    return words;
}

TEST(NPNTable, TellingRows) {
    struct Row {
        FourInputFunction f;
        std::uint32_t cls, transformation, inverse;
        FourInputFunction canonical;
    };
    // Each row gives a function, its expected class, the transformation word and inverse word
    // stored for it, and the canonical function of that class. The constants 0x0000 and 0xFFFF
    // share class 0 through output negation.
    const Row rows[] = {
        {0x0000, 0, 0x1C80, 0x1C80, 0x0000}, {0xFFFF, 0, 0x1C81, 0x1C81, 0x0000},
        {0x0001, 1, 0x1C80, 0x1C80, 0x0001}, {0x8000, 1, 0x1C9E, 0x1C9E, 0x0001},
        {0xAAAA, 21, 0x1262, 0x0730, 0x00FF}, {0x8888, 5, 0x09C6, 0x09D8, 0x000F},
        {0xEEEE, 5, 0x09C1, 0x09C1, 0x000F}, {0x6666, 180, 0x09C0, 0x09C0, 0x0FF0},
        {0x6996, 221, 0x1C80, 0x1C80, 0x6996},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.f);
        EXPECT_EQ(npnRow(r.f).npnClass, r.cls);
        EXPECT_EQ(npnRow(r.f).transformation, r.transformation);
        EXPECT_EQ(npnRow(r.f).inverseTransformation, r.inverse);
        EXPECT_EQ(npn::canonicalFunctions()[r.cls], r.canonical);
    }
    // Class numbers follow the ascending order of canonical tables, so the first six classes are
    // also the six smallest canonical functions.
    const FourInputFunction firstClasses[] = {0x0000, 0x0001, 0x0003, 0x0006, 0x0007, 0x000F};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(npn::canonicalFunctions()[c], firstClasses[c]);
}

TEST(NPNTable, EveryRowRelatesItsTableToTheCanonicalFunction) {
    const FourInputFunction* canonical = npn::canonicalFunctions();
    // Strictly increasing canonical tables mean class numbers sort the same way as their tables.
    for (int c = 1; c < npn::numClasses; ++c)
        ASSERT_LT(canonical[c - 1], canonical[c]);
    std::vector<int> members(npn::numClasses, 0);
    for (unsigned f = 0; f < 65536; ++f) {
        const auto& row = npnRow(static_cast<FourInputFunction>(f));
        ASSERT_LT(row.npnClass, static_cast<std::uint32_t>(npn::numClasses));
        const FourInputFunction g = canonical[row.npnClass];
        ++members[row.npnClass];
        // The canonical function is the smallest table of its class.
        ASSERT_LE(g, f);
        // The inverse word rebuilds f from the canonical function, the forward word reduces f to
        // it, and each word is the inversion of the other.
        ASSERT_EQ(npn::applyTransformation(row.inverseTransformation, g), f) << f;
        ASSERT_EQ(npn::applyTransformation(row.transformation, static_cast<FourInputFunction>(f)), g) << f;
        ASSERT_EQ(row.transformation, npn::invertTransformation(row.inverseTransformation)) << f;
    }
    // A canonical function must map to its own class with no transformation in either direction.
    for (int c = 0; c < npn::numClasses; ++c) {
        const auto& row = npnRow(canonical[c]);
        EXPECT_EQ(row.npnClass, static_cast<std::uint32_t>(c));
        EXPECT_EQ(row.transformation, npn::identityTransformation);
        EXPECT_EQ(row.inverseTransformation, npn::identityTransformation);
    }
    // 2 constants, and the 65534 others in 221 classes.
    EXPECT_EQ(members[0], 2);
    // No class is empty, so every class number from 0 up to numClasses is reached by some
    // function.
    EXPECT_EQ(std::count(members.begin(), members.end(), 0), 0);
}

TEST(NPNTable, ClassesAreClosedUnderEveryTransformation) {
    const auto words = wordsInSearchOrder();
    // Sampling every 37th function keeps the cost at about 1772 functions × 768 words while still
    // reaching every part of the table.
    for (unsigned f = 0; f < 65536; f += 37) {
        const auto cls = npnRow(static_cast<FourInputFunction>(f)).npnClass;
        for (const std::uint32_t w : words)
            ASSERT_EQ(npnRow(npn::applyTransformation(w, static_cast<FourInputFunction>(f))).npnClass, cls);
    }
}

TEST(NPNTable, InverseTransformationIsTheFirstWordInSearchOrder) {
    const auto words = wordsInSearchOrder();
    ASSERT_EQ(words.size(), 768u);
    for (unsigned f = 0; f < 65536; f += 61) {
        const auto& row = npnRow(static_cast<FourInputFunction>(f));
        const FourInputFunction g = npn::canonicalFunctions()[row.npnClass];
        // The stored inverse must itself be one of the 768 words, and no earlier word may map the
        // canonical function to f. It is therefore the first match in search order.
        const auto it = std::find(words.begin(), words.end(), row.inverseTransformation);
        ASSERT_NE(it, words.end());
        for (auto w = words.begin(); w != it; ++w)
            ASSERT_NE(npn::applyTransformation(*w, g), f) << f;
    }
}

TEST(NPNTable, TransformationWords) {
    for (const std::uint32_t w : wordsInSearchOrder()) {
        // Inverting twice must give back the same word, and applying a word and then its inverse
        // must restore each sample function.
        ASSERT_EQ(npn::invertTransformation(npn::invertTransformation(w)), w);
        for (const FourInputFunction g : {0x0001, 0x0116, 0x6996, 0x1ee1, 0x0ff0})
            ASSERT_EQ(npn::applyTransformation(npn::invertTransformation(w), npn::applyTransformation(w, g)), g);
        ASSERT_LT(w, 1u << 13);
    }
    // Support bits are per input. 0xAAAA depends only on input 0, giving 1. 0x0FF0 is input 2 XOR
    // input 3, giving 4 + 8 = 12. A constant depends on no input.
    EXPECT_EQ(npn::supportMask(0xAAAA), 1u);
    EXPECT_EQ(npn::supportMask(0x0FF0), 12u);
    EXPECT_EQ(npn::supportMask(0x6996), 15u);
    EXPECT_EQ(npn::supportMask(0xFFFF), 0u);
}

TEST(DynamicRewritingTable, NumberingPairsAndLookup) {
    DynamicRewritingTable t;
    EXPECT_EQ(t.size(), 0u);
    // On an empty table the first AND gets id 4, which is literal 8. Its pair is stored in sorted
    // order as (0, 3).
    const Index a = t.insertAnd(3, 0);
    EXPECT_EQ(a, 8);
    EXPECT_EQ(t.getAnd(a), DynamicRewritingTable::IndexPair(0, 3));
    // Inserting the same pair again adds a new node with literal 10, and findAnd then returns that
    // newer literal.
    const Index b = t.insertAnd(0, 3);
    EXPECT_EQ(b, 10);
    EXPECT_EQ(t.findAnd(3, 0), b);
    EXPECT_EQ(t.findAnd(0, 2), -1);
    // Input 0's table is 0xAAAA, so its complement, literal 1, is 0x5555.
    EXPECT_EQ(t.truthTable(1), 0x5555);
    // Input 0 AND input 1 is 0xAAAA & 0xCCCC = 0x8888. Its support is inputs 0 and 1, giving mask
    // 3. countNodes counts the AND plus its two inputs, giving 3.
    const Index c = t.insertAnd(0, 2);
    EXPECT_EQ(t.truthTable(c), 0x8888);
    EXPECT_EQ(t.truthTable(c ^ 1), 0x7777);
    EXPECT_EQ(t.supportMask(c), 3u);
    EXPECT_EQ(t.countNodes(c), 3u);
    // Literal 7 belongs to input 3, and input 2's uncomplemented literal is 4.
    EXPECT_EQ(DynamicRewritingTable::getInput(7), 3u);
    EXPECT_EQ(DynamicRewritingTable::lookupInput(2), 4);
    // clear resets numbering, so the next AND again receives literal 8.
    t.clear();
    EXPECT_EQ(t.size(), 0u);
    EXPECT_EQ(t.insertAnd(0, 2), 8);
    t.ref(8);
    t.deref(8);
}

TEST(DynamicRewritingTable, ReleasingFreesWholeConesAndReusesIdsLastFreedFirst) {
    DynamicRewritingTable t;
    const Index n8 = t.insertAnd(0, 2);   // id 4
    const Index n10 = t.insertAnd(n8, 4); // id 5, uses id 4
    const Index n12 = t.insertAnd(1, 6);  // id 6
    const Index n14 = t.insertAnd(n10 ^ 1, n12); // id 7
    t.ref(n14);
    t.ref(n8); // id 4 is held from outside as well
    EXPECT_EQ(t.refCount(n8), 2);
    // Dropping the last reference frees a node and releases its fanins recursively. The release
    // stops at id 4, whose outside reference keeps it alive.
    t.deref(n14);
    // ids 7, 5 and 6 go; id 4 keeps the outside reference; inputs stay.
    EXPECT_EQ(t.refCount(n14), 0);
    EXPECT_EQ(t.refCount(n10), 0);
    EXPECT_EQ(t.refCount(n12), 0);
    EXPECT_EQ(t.refCount(n8), 1);
    EXPECT_EQ(t.findAnd(1, 6), -1);
    EXPECT_EQ(t.findAnd(0, 2), n8);
    for (int i = 0; i < 4; ++i)
        EXPECT_GE(t.refCount(2 * i), 1);
    // size() counts id slots handed out, freed ones included. It is four here although only id 4
    // is still live.
    EXPECT_EQ(t.size(), 4u);
    // Freed in the order 7, 5, 6: handed out again as 6, 5, 7.
    EXPECT_EQ(t.allocateIndex(), n12);
    EXPECT_EQ(t.allocateIndex(), n10);
    EXPECT_EQ(t.allocateIndex(), n14);
    // Once the freed ids are used up, allocation continues with a fresh id 8, which is literal 16.
    EXPECT_EQ(t.allocateIndex(), 16);
    t.clear();
}

TEST(DynamicRewritingTable, FreedIdsAreReusedWithoutGrowing) {
    DynamicRewritingTable t;
    const Index a = t.insertAnd(0, 2), b = t.insertAnd(2, 4), c = t.insertAnd(4, 6);
    t.ref(a);
    t.ref(b);
    t.ref(c);
    // Id 6 is freed first and id 5 second, so the next insertions reuse id 5 and then id 6.
    t.deref(c); // id 6
    t.deref(b); // id 5
    EXPECT_EQ(t.insertAnd(1, 3), 10);
    EXPECT_EQ(t.insertAnd(3, 5), 12);
    // Reused ids do not add slots, so size() stays at three.
    EXPECT_EQ(t.size(), 3u);
    EXPECT_EQ(t.getAnd(12), DynamicRewritingTable::IndexPair(3, 5));
    // Every reference taken here is dropped again so that the table is empty when it is destroyed.
    t.ref(10);
    t.ref(12);
    t.deref(10);
    t.deref(12);
    t.deref(a);
}

class RewriteDatabase : public ::testing::Test {
protected:
    // Loading fills both the table and the per-class records; the destructor releases them when
    // each test ends.
    RewriteDatabase() { pravix::loadRewriteDatabase(table, records); }
    ~RewriteDatabase() override { pravix::releaseRewriteDatabase(table, records); }

    DynamicRewritingTable table;
    std::vector<NPNClassRecord> records;
};

TEST_F(RewriteDatabase, NodesAreOrderedPairsInTopologicalOrder) {
    ASSERT_EQ(table.size(), pravix::rwdbAndNodeCount);
    for (std::uint32_t k = 0; k < pravix::rwdbAndNodeCount; ++k) {
        const int a = pravix::rwdbAndNodes[k][0], b = pravix::rwdbAndNodes[k][1];
        // Fanins are stored sorted and never share an id, so no node is x AND x or x AND NOT x.
        // Node k has id 4 + k, and its fanins refer only to inputs or earlier nodes, which makes
        // the order topological.
        ASSERT_LT(a, b) << k;
        ASSERT_GE(a, 0);
        ASSERT_NE(a / 2, b / 2) << k;
        ASSERT_LT(b / 2, static_cast<int>(4 + k)) << k;
    }
}

TEST_F(RewriteDatabase, EveryRootComputesItsClassFunctionOverItsSupport) {
    ASSERT_EQ(records.size(), static_cast<std::size_t>(npn::numClasses));
    // Class 0 holds the constants, which need no AND structure.
    EXPECT_TRUE(records[0].implementations.empty());
    std::set<int> roots;
    // Marks every node reachable from any root, so that the final loop can catch nodes that no
    // implementation uses.
    std::vector<bool> inCone(4 + table.size(), false);
    for (int c = 0; c < npn::numClasses; ++c) {
        SCOPED_TRACE(c);
        const NPNClassRecord& r = records[static_cast<std::size_t>(c)];
        const FourInputFunction g = npn::canonicalFunctions()[c];
        // A class without implementations keeps the empty defaults: usedMask 0 and size -1.
        if (r.implementations.empty()) {
            EXPECT_EQ(r.usedMask, 0);
            EXPECT_EQ(r.size, -1);
            continue;
        }
        EXPECT_EQ(static_cast<unsigned>(r.usedMask), npn::supportMask(g));
        EXPECT_EQ(r.inputs, static_cast<int>(std::bitset<4>(static_cast<unsigned>(r.usedMask)).count()));
        std::set<std::size_t> andCounts;
        for (const int root : r.implementations) {
            // Roots must be unique across all classes, not just within one class.
            EXPECT_TRUE(roots.insert(root).second) << "root " << root << " listed twice";
            EXPECT_EQ(table.truthTable(root), g);
            EXPECT_EQ(static_cast<int>(table.supportMask(root)), r.usedMask);
            EXPECT_EQ(pravix::countImplInputs(table, root), r.inputs);
            // countNodes includes the inputs (three for one AND over two inputs), so subtracting
            // them leaves the AND count.
            andCounts.insert(table.countNodes(root) - static_cast<std::size_t>(r.inputs));
            // Mark the cone.
            std::vector<int> stack{root / 2};
            while (!stack.empty()) {
                const int id = stack.back();
                stack.pop_back();
                // Ids below 4 are inputs and are not part of any cone.
                if (inCone[static_cast<std::size_t>(id)] || id < 4)
                    continue;
                inCone[static_cast<std::size_t>(id)] = true;
                stack.push_back(table.getAnd(2 * id).first / 2);
                stack.push_back(table.getAnd(2 * id).second / 2);
            }
        }
        // A size other than -1 means every implementation of the class has the same node count,
        // and size records it with the inputs included. A size of -1 means the counts differ.
        if (r.size != -1) {
            ASSERT_EQ(andCounts.size(), 1u);
            EXPECT_EQ(static_cast<std::size_t>(r.size), *andCounts.begin() + static_cast<std::size_t>(r.inputs));
        } else {
            EXPECT_GT(andCounts.size(), 1u);
        }
    }
    for (std::size_t id = 4; id < inCone.size(); ++id)
        EXPECT_TRUE(inCone[id]) << "node " << id << " is in no implementation";
}

TEST_F(RewriteDatabase, EveryNonConstantClassHasAnImplementation) {
    for (int c = 1; c < npn::numClasses; ++c)
        EXPECT_FALSE(records[static_cast<std::size_t>(c)].implementations.empty()) << c;
    // A single input is the input literal itself.
    EXPECT_EQ(records[21].implementations, std::vector<int>{7});
}

TEST_F(RewriteDatabase, ReferenceCountsCountUsersAndRoots) {
    // Each use of a node as a fanin and each listing of it as a root adds one reference. Inputs
    // carry one extra reference on top of those.
    std::vector<int> expected(4 + table.size(), 0);
    for (std::uint32_t k = 0; k < pravix::rwdbAndNodeCount; ++k) {
        ++expected[static_cast<std::size_t>(pravix::rwdbAndNodes[k][0] / 2)];
        ++expected[static_cast<std::size_t>(pravix::rwdbAndNodes[k][1] / 2)];
    }
    for (const NPNClassRecord& r : records)
        for (const int root : r.implementations)
            ++expected[static_cast<std::size_t>(root / 2)];
    for (std::size_t id = 0; id < expected.size(); ++id)
        EXPECT_EQ(table.refCount(static_cast<Index>(2 * id)), expected[id] + (id < 4 ? 1 : 0)) << id;
}

TEST_F(RewriteDatabase, ReleasingTheRootsEmptiesTheTable) {
    pravix::releaseRewriteDatabase(table, records);
    // After the roots are released, every AND id from 4 up must be back at zero references.
    for (std::uint32_t k = 0; k < pravix::rwdbAndNodeCount; ++k)
        ASSERT_EQ(table.refCount(static_cast<Index>(2 * (4 + k))), 0);
    // The fixture's release finds no roots left; the table's destructor
    // checks that every node was freed.
}

// Wiring an implementation to a cut: implementation input i is fed by the cut
// leaf at position p_i, complemented when n_i is set, and the output is
// complemented when o is set. For every function, every implementation of its
// class must then reproduce it.
TEST_F(RewriteDatabase, WiringByTheInverseTransformationReproducesEveryFunction) {
    // The two constants are skipped because their class has no implementation to wire.
    for (unsigned f = 1; f < 65535; ++f) {
        const auto& row = npnRow(static_cast<FourInputFunction>(f));
        const NPNClassRecord& r = records[row.npnClass];
        const std::uint32_t w = row.inverseTransformation;
        unsigned inputs[4];
        // Unused inputs get 0. Used ones take the leaf table at the word's position for that
        // input, complemented when the word negates it.
        for (int i = 0; i < 4; ++i)
            inputs[i] = (r.usedMask & (1 << i))
                            ? npn::inputTable[npn::position(w, i)] ^ (npn::inputNegation(w, i) ? 0xFFFFu : 0u)
                            : 0u; // never read: the implementation does not use the input
        // Every implementation for a sample, the first for all others.
        const std::size_t n = f % 97 == 0 ? r.implementations.size() : std::min<std::size_t>(1, r.implementations.size());
        for (std::size_t k = 0; k < n; ++k) {
            // The output negation of the inverse word is applied after evaluation, turning the
            // canonical function into f.
            const unsigned out = evaluateWith(table, r.implementations[k], inputs) ^ (npn::outputNegation(w) ? 0xFFFFu : 0u);
            ASSERT_EQ(out, f) << "class " << row.npnClass << " implementation " << k;
        }
    }
}

} // namespace
