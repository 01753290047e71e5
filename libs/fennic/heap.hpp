// Binary heap of variables with a position table, ordered by a comparator
// that reads live data (activities, occurrence counts): callers re-sift a
// variable whenever its key changes.
#pragma once

#include "solver_types.hpp"

namespace fennic {

// lt must be a strict order on variable indices. The element at index 0 is minimal under it, and
// indices[v] holds v's slot, or -1 when v is absent.
template <class Comp>
class Heap {
public:
    explicit Heap(const Comp& c) : lt(c) {}

    int size() const { return heap.size(); }
    bool empty() const { return heap.size() == 0; }
    bool inHeap(int n) const { return n < indices.size() && indices[n] >= 0; }
    int operator[](int index) const {
        assert(index < heap.size());
        return heap[index];
    }

    // The key of n got smaller under the order: move it towards the root.
    void decrease(int n) { assert(inHeap(n)); percolateUp(indices[n]); }
    void increase(int n) { assert(inHeap(n)); percolateDown(indices[n]); }

    void insert(int n) {
        // Growing the table with -1 lets inHeap answer for every variable up to n; a variable
        // beyond the table counts as absent.
        indices.growTo(n + 1, -1);
        assert(!inHeap(n));
        indices[n] = heap.size();
        heap.push(n);
        percolateUp(indices[n]);
    }

    // The key may have moved either way, and at most one of the two sifts actually moves n.
    void update(int n) {
        if (!inHeap(n)) insert(n);
        else {
            percolateUp(indices[n]);
            percolateDown(indices[n]);
        }
    }

    // The heap must be non-empty. With one element, heap[0] is x itself, so marking x absent after
    // setting its index to 0 leaves it correctly absent.
    int removeMin() {
        const int x = heap[0];
        heap[0] = heap.last();
        indices[heap[0]] = 0;
        indices[x] = -1;
        heap.pop();
        if (heap.size() > 1) percolateDown(0);
        return x;
    }

    template <class Filter>
    void filter(const Filter& keep) {
        // Kept elements are compacted in their old order and dropped ones are marked absent. The
        // heap is then rebuilt bottom-up; with five elements left, the rebuild starts at index 1.
        int j = 0;
        for (int i = 0; i < heap.size(); ++i) {
            if (keep(heap[i])) {
                heap[j] = heap[i];
                indices[heap[i]] = j++;
            } else {
                indices[heap[i]] = -1;
            }
        }
        heap.shrink(heap.size() - j);
        for (int i = heap.size() / 2 - 1; i >= 0; --i) percolateDown(i);
        assert(heapProperty());
    }

    bool heapProperty() const {
        for (int i = 1; i < heap.size(); ++i)
            if (lt(heap[i], heap[parent(i)])) return false;
        return true;
    }

    void clear(bool release = false) {
        for (int i = 0; i < heap.size(); ++i) indices[heap[i]] = -1;
        heap.clear(release);
    }

private:
    static int left(int i) { return 2 * i + 1; }
    static int right(int i) { return 2 * i + 2; }
    static int parent(int i) { return (i - 1) >> 1; }

    // The moving element is held aside and written once at its final slot, and each parent shifted
    // down gets its new index recorded.
    void percolateUp(int i) {
        const int x = heap[i];
        while (i != 0 && lt(x, heap[parent(i)])) {
            heap[i] = heap[parent(i)];
            indices[heap[i]] = i;
            i = parent(i);
        }
        heap[i] = x;
        indices[x] = i;
    }

    void percolateDown(int i) {
        const int x = heap[i];
        while (left(i) < heap.size()) {
            // The smaller child is chosen, and on a tie the left one is taken.
            const int child = right(i) < heap.size() && lt(heap[right(i)], heap[left(i)]) ? right(i) : left(i);
            // Equal keys stop the descent, so equal elements are never swapped.
            if (!lt(heap[child], x)) break;
            heap[i] = heap[child];
            indices[heap[i]] = i;
            i = child;
        }
        heap[i] = x;
        indices[x] = i;
    }

    Comp lt;
    vec<int> heap;
    vec<int> indices;
};

} // namespace fennic
