// brelo/tovrel_adapter/debug_quoted.h — a text quoted the way the content
// store's error messages show it.
//
//   debug_quoted("a\"b\n")   // "\"a\\\"b\\n\""
//
// Unlike platform::base::debug_quoted this escapes only C0/C1 controls,
// quotes and backslashes and passes every other byte through unchanged, so
// stored error texts keep their exact form.
#pragma once

#include <string>
#include <string_view>

namespace brelo::tovrel_adapter {

// The debugging form of a text: in double quotes, with quotes, backslashes
// and control characters escaped ("a\"b\n" for a"b + newline).
std::string debug_quoted(std::string_view text);

}  // namespace brelo::tovrel_adapter
