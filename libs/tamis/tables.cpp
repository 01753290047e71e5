// Tables: the per-variable and per-literal arrays of a job, allocated at its
// start and grown when expansion or splitting adds variables.
#include "internal.hpp"

namespace tamis {

// Allocates and grows a job's tables: per-variable arrays with slots 0..n, per-literal arrays of
// 2n+1 entries indexed -n..n through a pointer n past their base, and trail and schedule with n
// slots. enlarge_vars keeps per-variable contents, replaces the per-literal arrays with fresh
// ones, and requires a flushed trail.
void enlarge_vars(int new_num_vars)
{
    assert(new_num_vars >= num_vars);
    assert(trail_flushed());
    const size_t old_n = static_cast<size_t>(num_vars) + 1, new_n = static_cast<size_t>(new_num_vars) + 1;
    vars = resize_array(vars, old_n, new_n);
    fwsigs = resize_array(fwsigs, old_n, new_n);
    bwsigs = resize_array(bwsigs, old_n, new_n);
    anchors = resize_array(anchors, old_n, new_n);
    // The per-literal tables are all zero outside equivalence reasoning.
    delete_array(dfsi_base, 2 * old_n - 1);
    delete_array(mindfsi_base, 2 * old_n - 1);
    delete_array(repr_base, 2 * old_n - 1);
    dfsi_base = new_array<int>(2 * new_n - 1);
    mindfsi_base = new_array<int>(2 * new_n - 1);
    repr_base = new_array<int>(2 * new_n - 1);
    dfsi = dfsi_base + new_num_vars;
    mindfsi = mindfsi_base + new_num_vars;
    repr = repr_base + new_num_vars;
    // trail and schedule have no slot 0, so they grow by the added count exactly.
    trail = resize_array(trail, static_cast<size_t>(num_vars), static_cast<size_t>(new_num_vars));
    schedule = resize_array(schedule, static_cast<size_t>(num_vars), static_cast<size_t>(new_num_vars));
    for (int idx = num_vars + 1; idx <= new_num_vars; idx++) {
        // New variables start off the schedule and map to themselves; remaining grows by the
        // number added.
        vars[idx].pos = -1;
        vars[idx].mapped = idx;
    }
    remaining += new_num_vars - num_vars;
    num_vars = new_num_vars;
}

void allocate_tables(int n)
{
    num_vars = n;
    remaining = n;
    const size_t count = static_cast<size_t>(n) + 1;
    vars = new_array<Var>(count);
    fwsigs = new_array<uint64_t>(count);
    bwsigs = new_array<uint64_t>(count);
    anchors = new_array<Anchor>(count);
    dfsi_base = new_array<int>(2 * count - 1);
    mindfsi_base = new_array<int>(2 * count - 1);
    repr_base = new_array<int>(2 * count - 1);
    // With 3 variables, dfsi = base + 3, so dfsi[-3] is base[0] and dfsi[3] is base[6].
    dfsi = dfsi_base + n;
    mindfsi = mindfsi_base + n;
    repr = repr_base + n;
    trail = new_array<int>(static_cast<size_t>(n));
    schedule = new_array<int>(static_cast<size_t>(n));
    for (int idx = 0; idx <= n; idx++) {
        vars[idx].pos = -1;
        vars[idx].mapped = idx;
    }
}

}  // namespace tamis
