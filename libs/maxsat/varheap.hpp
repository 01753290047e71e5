// Binary max-heap of variables keyed by an external array (activities of the
// core, occurrence counts of the preprocessor).  With equal keys nothing moves.
#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

namespace velkor {

// Key is the element type of the external key array. m_activity is not owned; it is indexed by
// variable and must stay valid and at least variables+1 long while the heap is in use.
template <typename Key>
class VarHeap {
 public:
  explicit VarHeap(const std::vector<Key>* keys) : m_activity(keys) {}

  // Sizes the heap for the variables 1..variables and empties it.
  void reset(uint32_t variables) {
    // Current members get position -1 before the resize, because resize fills only the new slots
    // with -1.
    for (uint32_t i = 0; i < m_size; ++i) m_position[m_heap[i]] = -1;
    m_size = 0;
    m_position.resize(variables + 1, -1);
    m_heap.resize(variables, 0);
    m_variables = variables;
  }

  bool empty() const { return m_size == 0; }
  uint32_t size() const { return m_size; }
  // Variables beyond the position array count as absent, so they are never read out of range.
  bool inHeap(uint32_t v) const { return v < m_position.size() && m_position[v] >= 0; }

  void insert(uint32_t v) {
    assert(v <= m_variables && m_position[v] == -1);
    if (m_heap.size() <= m_size) m_heap.resize(m_size + 1);
    m_position[v] = static_cast<int32_t>(m_size);
    m_heap[m_size] = v;
    ++m_size;
    siftUp(m_size - 1);
  }

  uint32_t removeMax() {
    assert(m_size > 0);
    const uint32_t top = m_heap[0];
    --m_size;
    m_position[top] = -1;
    if (m_size > 0) {
      // The last element fills the root and sinks. Keys [9,5,7] lose 9, 7 moves to the root, and 5
      // is not larger, leaving [7,5].
      m_heap[0] = m_heap[m_size];
      m_position[m_heap[0]] = 0;
      siftDown(0);
    }
    return top;
  }

  void remove(uint32_t v) {
    assert(inHeap(v));
    const uint32_t i = static_cast<uint32_t>(m_position[v]);
    --m_size;
    m_position[v] = -1;
    // If v held the last slot, nothing moves; otherwise the last element fills its slot and is
    // only sifted down.
    if (i < m_size) {
      m_heap[i] = m_heap[m_size];
      m_position[m_heap[i]] = static_cast<int32_t>(i);
      siftDown(i);
    }
  }

  // After the key of v grew.
  void increase(uint32_t v) {
    // Only upward moves are handled; a key that shrank leaves the heap order unrepaired.
    if (inHeap(v)) siftUp(static_cast<uint32_t>(m_position[v]));
  }

  // Keys are not part of the snapshot, so a restored order matches the keys only if they are
  // unchanged since saving.
  void saveStatus() {
    m_savedHeap = m_heap;
    m_savedPosition = m_position;
    m_savedSize = m_size;
    m_savedVariables = m_variables;
  }
  void loadStatus() {
    m_heap = m_savedHeap;
    m_position = m_savedPosition;
    m_size = m_savedSize;
    m_variables = m_savedVariables;
  }
  void clearStatus() {
    // Swapping with empty vectors releases their memory, not just their contents.
    std::vector<uint32_t>().swap(m_savedHeap);
    std::vector<int32_t>().swap(m_savedPosition);
  }

  std::vector<uint32_t> m_heap;
  std::vector<int32_t> m_position;
  uint32_t m_size = 0;
  uint32_t m_variables = 0;
  const std::vector<Key>* m_activity;

 private:
  Key key(uint32_t v) const { return (*m_activity)[v]; }

  void siftUp(uint32_t i) {
    const uint32_t v = m_heap[i];
    while (i > 0) {
      const uint32_t parent = (i - 1) / 2;
      // The comparison is strict, so an equal key stops the climb.
      if (!(key(v) > key(m_heap[parent]))) break;
      m_heap[i] = m_heap[parent];
      m_position[m_heap[i]] = static_cast<int32_t>(i);
      i = parent;
    }
    m_heap[i] = v;
    m_position[v] = static_cast<int32_t>(i);
  }

  void siftDown(uint32_t i) {
    const uint32_t v = m_heap[i];
    for (;;) {
      uint32_t child = 2 * i + 1;
      if (child >= m_size) break;
      // The larger child is taken, and the left one on ties.
      if (child + 1 < m_size && key(m_heap[child + 1]) > key(m_heap[child])) ++child;
      if (!(key(m_heap[child]) > key(v))) break;
      m_heap[i] = m_heap[child];
      m_position[m_heap[i]] = static_cast<int32_t>(i);
      i = child;
    }
    m_heap[i] = v;
    m_position[v] = static_cast<int32_t>(i);
  }

  std::vector<uint32_t> m_savedHeap;
  std::vector<int32_t> m_savedPosition;
  uint32_t m_savedSize = 0;
  uint32_t m_savedVariables = 0;
};

}  // namespace velkor
