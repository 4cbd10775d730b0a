#pragma once

#include <optional>

// The first element of a list or ordered set, or nothing when it is empty.
template <typename Container>
auto firstObject(const Container &container) -> std::optional<typename Container::value_type>
{
    if (container.empty())
        return std::nullopt;
    return *container.begin();
}
