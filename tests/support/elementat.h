#pragma once

// Checked element access for test helpers that hand out an element of a list the code under test
// filled in (a fixture's car(), a lap of a car). A test body asserts the size before it reads an
// element; a helper that returns a reference cannot, so it reads through ElementAt: a missing
// element throws, which GoogleTest reports as a failure of the running test, where an unchecked
// read would end the whole test program.

#include <cstddef>
#include <stdexcept>
#include <string>

template <class List> decltype(auto) ElementAt(List& list, long long index)
{
    const auto size = static_cast<long long>(list.size());
    if (index < 0 || index >= size)
        throw std::out_of_range("no element " + std::to_string(index) + " in a list of " + std::to_string(size));
    return list[static_cast<std::size_t>(index)];
}
