// platform/base/u128.h — the unsigned 128-bit integer and its texts.
//
//   u128 v = u128{1} << 127;
//   u128_hex(v)        // "80000000000000000000000000000000" (32 lower-case digits)
//   u128_decimal(v)    // "170141183460469231731687303715884105728"
#pragma once

#include <string>

namespace platform::base {

using u128 = unsigned __int128;

std::string u128_hex(u128 v);
std::string u128_decimal(u128 v);

}  // namespace platform::base
