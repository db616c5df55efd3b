/*
 * Keeps either a value or an error message in one variant, with index 0 meaning success. Check
 * ok() before reading, because value() on an error, or error() on a success, throws
 * std::bad_variant_access.
 */
#pragma once
// A value or an error text; g++ 12 has no std::expected.

#include <string>
#include <utility>
#include <variant>

namespace kelvoria {

struct Error {
  std::string message;
};

template <class T>
class Result {
 public:
  // Both constructors are implicit, so a function can return a bare value or an Error.
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  [[nodiscard]] bool ok() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const& { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

}  // namespace kelvoria
