#pragma once

#include <algorithm>
#include <array>

/** An ordered list of fixed capacity for the dice, which may run on the audio thread and so
    allocate nothing; removing an entry closes the gap and keeps the others' order. */
template <typename Type, int capacity>
class OVFixedList
{
public:
    void add (Type value) noexcept { items[(size_t) count++] = value; }

    void remove (int index) noexcept
    {
        std::move (items.begin() + index + 1, items.begin() + count, items.begin() + index);
        --count;
    }

    /** Removes and returns the entry at index. */
    Type take (int index) noexcept
    {
        const auto value = items[(size_t) index];
        remove (index);
        return value;
    }

    Type operator[] (int index) const noexcept { return items[(size_t) index]; }
    int size() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }

private:
    std::array<Type, capacity> items {};
    int count = 0;
};
