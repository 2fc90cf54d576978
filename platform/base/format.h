// platform/base/format.h — the one door to text formatting.
//
// g++ 12 has no <format>; fmt 9.1 has the same syntax. Project code includes
// this header instead of <fmt/...> so the switch to std::format later is one
// file. Example:
//   std::string s = fmt::format("{} of {}", 3, "blocks");   // "3 of blocks"
#pragma once

#include <fmt/format.h>
#include <fmt/ranges.h>
