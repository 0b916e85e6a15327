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

// Passing an error on is the common case, so it takes one line. HULL_TRY(name, expression) declares
// `name` with the value of the Result `expression`, or returns its error from the enclosing function
// (whose result type takes an Error) with the text unchanged. HULL_CHECK(expression) does the same for
// a Status, or for any Result whose value is not needed. Only a macro can return from the function
// that uses it.
#define HULL_TRY(name, expression)                                                                                     \
    auto name##_or_error = (expression);                                                                               \
    if (!name##_or_error)                                                                                              \
        return ::hull::Error{name##_or_error.error()};                                                                 \
    auto name = std::move(name##_or_error).value()

#define HULL_CHECK(expression)                                                                                         \
    do {                                                                                                               \
        if (auto status_or_error = (expression); !status_or_error)                                                     \
            return ::hull::Error{status_or_error.error()};                                                             \
    } while (false)
