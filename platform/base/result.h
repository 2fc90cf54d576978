// platform/base/result.h — failures as values.
//
// Every fallible call returns std::expected<T, E>. g++ 12's std::expected has
// no and_then/transform, so propagation is spelled with PLATFORM_TRY:
//
//   std::expected<Row, DbError> load(Id id) {
//     PLATFORM_TRY(auto stmt, db.prepare("select ..."));   // returns the error on failure
//     PLATFORM_TRY_VOID(stmt.bind(1, id));
//     ...
//   }
#pragma once

#include <expected>
#include <utility>

namespace platform::base {

template <class T, class E>
using Result = std::expected<T, E>;

template <class E>
using Status = std::expected<void, E>;

}  // namespace platform::base

#define PLATFORM_RESULT_CONCAT_INNER(a, b) a##b
#define PLATFORM_RESULT_CONCAT(a, b) PLATFORM_RESULT_CONCAT_INNER(a, b)

// PLATFORM_TRY(decl, expr): evaluates expr (a std::expected); on error returns
// std::unexpected(error) from the enclosing function, otherwise binds the
// value to decl.
#define PLATFORM_TRY(decl, expr) PLATFORM_TRY_IMPL(decl, expr, PLATFORM_RESULT_CONCAT(platform_try_, __LINE__))
#define PLATFORM_TRY_IMPL(decl, expr, tmp)                              \
  auto tmp = (expr);                                                    \
  if (!tmp.has_value()) return std::unexpected(std::move(tmp).error()); \
  decl = std::move(tmp).value()

// PLATFORM_TRY_VOID(expr): the same for std::expected<void, E> (or any value
// that is dropped).
#define PLATFORM_TRY_VOID(expr) PLATFORM_TRY_VOID_IMPL(expr, PLATFORM_RESULT_CONCAT(platform_try_, __LINE__))
#define PLATFORM_TRY_VOID_IMPL(expr, tmp)                                 \
  do {                                                                    \
    auto tmp = (expr);                                                    \
    if (!tmp.has_value()) return std::unexpected(std::move(tmp).error()); \
  } while (0)
