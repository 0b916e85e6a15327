#pragma once

// A value or the text of what went wrong. The error text is the exact message that ends up in front
// of a user or a page script, so callers pass it on instead of rewording it.

#include <string>
#include <utility>
#include <variant>

namespace hull {

struct Error {
    std::string message;
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value)
        : m_state(std::in_place_index<0>, std::move(value))
    {
    }
    Result(Error error)
        : m_state(std::in_place_index<1>, std::move(error))
    {
    }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(m_state); }
    const T& value() const& { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    const std::string& error() const { return std::get<1>(m_state).message; }

private:
    std::variant<T, Error> m_state;
};

// Success without a value.
struct Ok {};
using Status = Result<Ok>;

} // namespace hull
