// Elimination schedule: binary min-heap on `score`
#include "internal.hpp"

namespace tamis {

// Keeps variable indices in schedule as a binary min-heap on vars[].score, children of slot p at
// 2p+1 and 2p+2, while vars[].pos mirrors each index's slot and is -1 off the heap. heap_swap
// updates both sides, so up and down start from a variable index.
static void heap_swap(int i, int j)
{
    const int a = schedule[i], b = schedule[j];
    schedule[i] = b;
    schedule[j] = a;
    vars[b].pos = i;
    vars[a].pos = j;
}

void up(int idx)
{
    int p = vars[idx].pos;
    assert(p >= 0 && schedule[p] == idx);
    while (p > 0) {
        const int parent = (p - 1) / 2;
        // Ties stop the climb, so an equal score stays below its parent.
        if (vars[schedule[parent]].score <= vars[idx].score) break;
        heap_swap(p, parent);
        p = parent;
    }
}

void down(int idx)
{
    int p = vars[idx].pos;
    assert(p >= 0 && schedule[p] == idx);
    for (;;) {
        const int left = 2 * p + 1;
        if (left >= size_schedule) break;
        int child = left;
        const int right = left + 1;
        if (right < size_schedule && vars[schedule[right]].score < vars[schedule[left]].score) child = right;
        if (vars[schedule[child]].score >= vars[idx].score) break;
        heap_swap(p, child);
        p = child;
    }
}

void push_schedule(int idx)
{
    assert(size_schedule < num_vars);
    assert(vars[idx].pos < 0);
    vars[idx].pos = size_schedule;
    schedule[size_schedule++] = idx;
    up(idx);
}

int pop_schedule()
{
    assert(size_schedule > 0);
    const int res = schedule[0];
    vars[res].pos = -1;
    // The last entry fills the root and sinks to its place.
    const int last = schedule[--size_schedule];
    if (size_schedule > 0) {
        schedule[0] = last;
        vars[last].pos = 0;
        down(last);
    }
    return res;
}

}  // namespace tamis
