// Growable stack of plain values (node pointers, indices) for explicit-stack
// walks. Instances are often kept alive across calls so that the array is
// allocated once; growth doubles the capacity, so pushes are amortised O(1).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace ostrel {

template <typename T>
class SimpleStack {
    static_assert(std::is_trivially_copyable<T>::value, "SimpleStack holds plain values");

public:
    explicit SimpleStack(std::size_t initialcapacity)
        : _capacity(initialcapacity)
    {
        assert(initialcapacity > 0);
        _data = new T[_capacity];
    }
    SimpleStack(const SimpleStack&) = delete;
    SimpleStack& operator=(const SimpleStack&) = delete;
    ~SimpleStack() { delete[] _data; }

    void push(T value)
    {
        ++_top;
        if (static_cast<std::size_t>(_top) == _capacity) {
            T* grown = new T[2 * _capacity];
            std::memcpy(grown, _data, _capacity * sizeof(T));
            delete[] _data;
            _data = grown;
            _capacity *= 2;
        }
        _data[_top] = value;
    }
    T pop() { return _data[_top--]; }
    bool empty() const { return _top < 0; }
    void clear() { _top = -1; }

    std::size_t capacity() const { return _capacity; }

private:
    std::ptrdiff_t _top = -1;
    std::size_t _capacity;
    T* _data;
};

} // namespace ostrel
