#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

// An error at a module boundary: a message the caller may show or replace with its own.
struct Error
{
    QString message;
};

// A value or an Error. Callers decide the words shown to the user; a result is never dropped
// unread.
template <typename T> class [[nodiscard]] Result
{
public:
    Result(T value) : m_state(std::move(value)) {}
    Result(Error error) : m_state(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(m_state); }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return std::get<T>(m_state); }
    T &value() & { return std::get<T>(m_state); }
    T &&value() && { return std::get<T>(std::move(m_state)); }
    const T &operator*() const & { return value(); }
    const T *operator->() const { return &value(); }

    // The error's message; empty when there is a value.
    QString error() const
    {
        const Error *e = std::get_if<Error>(&m_state);
        return e ? e->message : QString();
    }
    // The error, passed up as the caller's own failure.
    Error failure() const { return Error{error()}; }

private:
    std::variant<T, Error> m_state;
};

// The outcome of an operation that yields nothing but may fail; never dropped unread.
class [[nodiscard]] Status
{
public:
    Status() = default;
    Status(Error error) : m_error(std::move(error.message)) {}

    static Status success() { return {}; }

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    QString error() const { return m_error.value_or(QString()); }
    // The error, passed up as the caller's own failure.
    Error failure() const { return Error{error()}; }

private:
    std::optional<QString> m_error;
};
