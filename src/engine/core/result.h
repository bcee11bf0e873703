// Errors travel as values: the engine never shows a dialog and never exits.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace quelstor {

struct Error {
  std::string message;
  int code = 0;  // the errno behind it, where one applies (ENOENT tells a missing file from a bad one)
};

// Either a value or an Error.
template <class T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Error error) : v_(std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

// The outcome of an operation that gives nothing back: empty on success.
using Status = std::optional<Error>;

}  // namespace quelstor
