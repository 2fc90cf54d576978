// platform/base/error.h — the error conventions shared by every subsystem.
//
// An error enumeration gets a display function with its exact text; variants
// that carry the offending value append it after ": ". Errors gain context as
// they travel up, and read "outer context: inner message".
//
//   enum class ValueErrorKind { InvalidOrderKey, TooLong };
//   std::string_view display(ValueErrorKind k) {
//     switch (k) { case ValueErrorKind::InvalidOrderKey: return "invalid order key"; ... }
//   }
//   using ValueError = ErrorWithDetail<ValueErrorKind>;
//   ValueError e{ValueErrorKind::TooLong, "name"};
//   e.display();                                   // "...: name"
//   with_detail("unknown format", "x")             // "unknown format: x"
//   display_with_detail(ValueErrorKind::TooLong, "name")   // the same as e.display()
//
//   Result<Db, ContextError> open() {
//     auto r = start_runtime();                     // Result<Rt, RuntimeError>
//     if (!r) return std::unexpected(ContextError::wrap("start product database runtime", r.error()));
//     ...
//   }
//   // or: PLATFORM_TRY(auto rt, with_context(start_runtime(), "start product database runtime"));
//   err.display();   // "start product database runtime: worker thread failed"
//
//   fatal("job queue poisoned");                   // broken invariant: message on stderr, abort
#pragma once

#include <concepts>
#include <type_traits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/result.h"

namespace platform::base {

// "text: detail"; just "text" when detail is empty.
std::string with_detail(std::string_view text, std::string_view detail);

// Anything that renders as an error text: a string, a type with a member
// display() or a free display(e) found by argument-dependent lookup.
template <class E>
concept ErrorText = std::convertible_to<const E&, std::string_view> || requires(const E& e) {
  { e.display() } -> std::convertible_to<std::string>;
} || requires(const E& e) {
  { display(e) } -> std::convertible_to<std::string_view>;
} || requires(const E& e) {
  { display(e) } -> std::convertible_to<std::string>;
};

template <ErrorText E>
std::string error_text(const E& e) {
  if constexpr (std::convertible_to<const E&, std::string_view>) {
    return std::string(std::string_view(e));
  } else if constexpr (requires { { e.display() } -> std::convertible_to<std::string>; }) {
    return std::string(e.display());
  } else {
    return std::string(display(e));
  }
}

namespace detail {
// Outside any class so that display(kind) is found by argument-dependent
// lookup and not hidden by a member named display.
template <class Kind>
std::string kind_text(Kind k) {
  return std::string(display(k));
}
}  // namespace detail

// The kind's text with the offending value appended:
// display_with_detail(kind, "v9") == "<kind's text>: v9".
template <class Kind>
  requires std::is_enum_v<Kind>
std::string display_with_detail(Kind kind, std::string_view detail) {
  return with_detail(detail::kind_text(kind), detail);
}

// An enumeration value plus the offending value (may be empty). The kind's
// own display(Kind) gives the fixed text.
template <class Kind>
struct ErrorWithDetail {
  Kind kind{};
  std::string detail;

  std::string display() const {
    return with_detail(detail::kind_text(kind), detail);
  }
  friend bool operator==(const ErrorWithDetail&, const ErrorWithDetail&) = default;
};

// An error with the context it gathered on its way up. The chain is kept
// outermost first; display() joins it with ": ".
class ContextError {
 public:
  ContextError() = default;
  explicit ContextError(std::string message);

  // The inner error's text, wrapped in one layer of context.
  template <ErrorText E>
  static ContextError wrap(std::string_view context, const E& inner) {
    return ContextError(error_text(inner)).context(context);
  }

  // Adds an outer layer; returns the result so calls chain.
  ContextError context(std::string_view outer) &&;
  ContextError context(std::string_view outer) const&;

  std::string display() const;               // "outer: ...: root"
  const std::string& outermost() const;       // the last context added
  const std::string& root_cause() const;      // the original message
  const std::vector<std::string>& chain() const { return chain_; }

  friend bool operator==(const ContextError&, const ContextError&) = default;

 private:
  std::vector<std::string> chain_;  // outermost first
};

// Maps a failed Result's error into a ContextError carrying `context`.
template <class T, class E>
[[nodiscard]] Result<T, ContextError> with_context(Result<T, E>&& r, std::string_view context) {
  if (r.has_value()) {
    if constexpr (std::is_void_v<T>) {
      return {};
    } else {
      return std::move(r).value();
    }
  }
  if constexpr (std::same_as<E, ContextError>) {
    return std::unexpected(std::move(r).error().context(context));
  } else {
    return std::unexpected(ContextError::wrap(context, r.error()));
  }
}

// Stops the program for a broken invariant: writes `message` as one line to
// standard error and aborts. Never returns.
[[noreturn]] void fatal(std::string_view message);

}  // namespace platform::base
