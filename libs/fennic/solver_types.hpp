// Literals, truth values, partition types and the small containers of the
// interpolating solver.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace fennic {

// 2 * variable + sign; the sign bit is set for the negative literal.
using Var = int32_t;
using Lit = int32_t;
constexpr Lit lit_Undef = -2;

inline Lit mkLit(Var v, bool negative = false) { return 2 * v + (negative ? 1 : 0); }
inline int toInt(Lit p) { return p; }
inline Var var(Lit p) { return p >> 1; }
inline bool sign(Lit p) { return (p & 1) != 0; }
inline Lit neg(Lit p) { return p ^ 1; }

// l_False is the arithmetic negation of l_True, so a negative literal's value
// is the negated value of its variable.
using lbool = int8_t;
constexpr lbool l_True = 1;
constexpr lbool l_False = -1;
constexpr lbool l_Undef = 0;

enum VarType : int32_t { UNDEF = 0, A_LOCAL = 1, B_LOCAL = 2, GLOBAL = 3 };
enum ClauseType : int32_t { A_CLAUSE = 0, B_CLAUSE = 1, LEARNT_CLAUSE = 2 };
using ClauseInfo = uint32_t;

// Growable array of plain values. Growth by roughly 3/2 keeps appends
// amortised constant; clear() keeps the storage for reuse in hot loops.
template <class T>
class vec {
public:
    vec() : data_(nullptr), sz_(0), cap_(0) {}
    vec(const vec&) = delete;
    vec(vec&& other) noexcept : data_(other.data_), sz_(other.sz_), cap_(other.cap_) {
        other.data_ = nullptr; other.sz_ = 0; other.cap_ = 0;
    }
    vec& operator=(const vec&) = delete;
    ~vec() { clear(true); }

    int size() const { return sz_; }
    bool empty() const { return sz_ == 0; }
    T& operator[](int i) { return data_[i]; }
    const T& operator[](int i) const { return data_[i]; }
    T& last() { return data_[sz_ - 1]; }
    const T& last() const { return data_[sz_ - 1]; }
    T* begin() { return data_; }
    T* end() { return data_ + sz_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + sz_; }

    void push(const T& elem) {
        if (sz_ == cap_) growCapacity(sz_ + 1);
        new (&data_[sz_]) T(elem);
        ++sz_;
    }
    void push(T&& elem) {
        if (sz_ == cap_) growCapacity(sz_ + 1);
        new (&data_[sz_]) T(std::move(elem));
        ++sz_;
    }
    void pop() { assert(sz_ > 0); --sz_; data_[sz_].~T(); }
    void shrink(int nelems) {
        assert(nelems <= sz_);
        for (int i = 0; i < nelems; ++i) pop();
    }
    void growTo(int size, const T& pad) {
        if (sz_ >= size) return;
        growCapacity(size);
        for (int i = sz_; i < size; ++i) new (&data_[i]) T(pad);
        sz_ = size;
    }
    void growTo(int size) {
        if (sz_ >= size) return;
        growCapacity(size);
        for (int i = sz_; i < size; ++i) new (&data_[i]) T();
        sz_ = size;
    }
    void clear(bool release = false) {
        for (int i = 0; i < sz_; ++i) data_[i].~T();
        sz_ = 0;
        if (release) { std::free(data_); data_ = nullptr; cap_ = 0; }
    }
    void copyTo(vec<T>& out) const {
        out.clear();
        out.growCapacity(sz_);
        for (int i = 0; i < sz_; ++i) out.push(data_[i]);
    }
    // Moves the contents into `out`, leaving this vector empty.
    void moveTo(vec<T>& out) {
        out.clear(true);
        out.data_ = data_; out.sz_ = sz_; out.cap_ = cap_;
        data_ = nullptr; sz_ = 0; cap_ = 0;
    }

private:
    void growCapacity(int min_cap) {
        if (cap_ >= min_cap) return;
        // Grown in 64 bits and capped, so that the capacity stays an int.
        long long cap = cap_ == 0 ? (min_cap < 2 ? 2 : min_cap) : cap_;
        while (cap < min_cap) cap = (cap * 3 + 1) >> 1;
        if (cap > INT32_MAX) cap = INT32_MAX;
        T* grown = static_cast<T*>(std::malloc(sizeof(T) * static_cast<std::size_t>(cap)));
        // Out of memory is the caller's to handle, as with every allocation.
        if (grown == nullptr) throw std::bad_alloc();
        for (int i = 0; i < sz_; ++i) {
            new (&grown[i]) T(std::move(data_[i]));
            data_[i].~T();
        }
        std::free(data_);
        data_ = grown;
        cap_ = static_cast<int>(cap);
    }

    T* data_;
    int sz_;
    int cap_;
};

template <class T>
bool find(const vec<T>& ts, const T& t) {
    for (const T& x : ts)
        if (x == t) return true;
    return false;
}

// Removes the first element equal to t, keeping the order of the rest.
template <class T>
void remove(vec<T>& ts, const T& t) {
    int j = 0;
    for (; j < ts.size() && ts[j] != t; ++j) {}
    assert(j < ts.size());
    for (; j < ts.size() - 1; ++j) ts[j] = ts[j + 1];
    ts.pop();
}

// Selection sort for short ranges, middle-pivot quicksort above; the fixed
// algorithm keeps clause and literal orders reproducible across platforms.
template <class T, class LessThan>
void sort(T* array, int size, LessThan lt) {
    if (size <= 15) {
        for (int i = 0; i < size - 1; ++i) {
            int best = i;
            for (int j = i + 1; j < size; ++j)
                if (lt(array[j], array[best])) best = j;
            T tmp = array[i]; array[i] = array[best]; array[best] = tmp;
        }
        return;
    }
    const T pivot = array[size / 2];
    int i = -1, j = size;
    for (;;) {
        do ++i; while (lt(array[i], pivot));
        do --j; while (lt(pivot, array[j]));
        if (i >= j) break;
        T tmp = array[i]; array[i] = array[j]; array[j] = tmp;
    }
    sort(array, i, lt);
    sort(array + i, size - i, lt);
}

template <class T, class LessThan>
void sort(vec<T>& v, LessThan lt) { sort(v.begin(), v.size(), lt); }

template <class T>
void sort(vec<T>& v) { sort(v.begin(), v.size(), [](const T& a, const T& b) { return a < b; }); }

} // namespace fennic
