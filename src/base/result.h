#pragma once
// How a step that can fail says so: a Result<T> holds the value, or a
// Failure with the reason as the user reads it and the errno behind it. A
// step that gives nothing back returns a Status (Result<void>).
//
// A step that reports counts as well (frames read, files written) returns a
// struct of those counts with a `Status status` member, so that a partial
// count and the reason it stopped travel together.
//
//   Result<OpenedFile> f = OpenRegularFile(path);
//   if (!f.ok()) report(path, f.error());
//
// The reason is the text printed to the user ("Permission denied", "cannot
// load libcfitsio.so.10: why"); errnum is 0 when no system call failed, so
// that a caller can tell "missing" (ENOENT) from "not a regular file".

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <variant>

namespace norvala {

struct Failure {
  std::string reason;
  int errnum = 0;
};

// The failure of the system call that just failed, in strerror's words.
inline Failure ErrnoFailure(int errnum = errno) { return Failure{std::strerror(errnum), errnum}; }

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : v_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Failure& failure() const& { return std::get<1>(v_); }
  Failure&& failure() && { return std::get<1>(std::move(v_)); }
  const std::string& error() const { return failure().reason; }
  int errnum() const { return failure().errnum; }

 private:
  std::variant<T, Failure> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failed_(true), failure_(std::move(failure)) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }

  const Failure& failure() const& { return failure_; }
  Failure&& failure() && { return std::move(failure_); }
  // Empty when ok.
  const std::string& error() const { return failure_.reason; }
  int errnum() const { return failure_.errnum; }

 private:
  bool failed_ = false;
  Failure failure_;
};

using Status = Result<void>;

}  // namespace norvala
