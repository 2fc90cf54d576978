#include "platform/base/uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "platform/base/debug_format.h"
#include "platform/base/error.h"
#include "platform/base/hash.h"
#include "platform/base/time.h"
#include "platform/base/utf8.h"

namespace platform::base {
namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr std::string_view kUrnPrefix = "urn:uuid:";
// Offsets of the five groups in the hyphenated form and their lengths.
constexpr std::size_t kGroupStart[5] = {0, 9, 14, 19, 24};
constexpr std::size_t kGroupLength[5] = {8, 4, 4, 4, 12};

void fill_random(void* buf, std::size_t len) {
  auto* p = static_cast<unsigned char*>(buf);
  while (len > 0) {
    const ssize_t n = getrandom(p, len, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      fatal(std::string("getrandom failed: ") + std::strerror(errno));
    }
    p += n;
    len -= static_cast<std::size_t>(n);
  }
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads 32 hex digits (skipping nothing); false on a non-hex character.
bool read_hex(std::string_view digits, Uuid::Bytes& out) {
  for (std::size_t i = 0; i < 16; ++i) {
    const int hi = hex_value(digits[2 * i]);
    const int lo = hex_value(digits[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<std::uint8_t>((hi << 4) | lo);
  }
  return true;
}

std::optional<Uuid> parse_simple(std::string_view s) {
  Uuid::Bytes b{};
  if (!read_hex(s, b)) return std::nullopt;
  return Uuid(b);
}

std::optional<Uuid> parse_hyphenated(std::string_view s) {
  if (s.size() != 36) return std::nullopt;
  char digits[32];
  std::size_t n = 0;
  for (std::size_t i = 0; i < 36; ++i) {
    const bool hyphen_here = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen_here != (s[i] == '-')) return std::nullopt;
    if (!hyphen_here) digits[n++] = s[i];
  }
  return parse_simple(std::string_view(digits, 32));
}

// Explains why `input` did not parse. Only called after the fast path failed.
UuidParseError explain(std::string_view input) {
  if (!is_valid_utf8(input)) return {.kind = UuidParseError::Kind::InvalidUtf8};

  std::string_view body = input;
  std::size_t offset = 0;
  bool simple = true;
  if (input.size() >= 2 && input.front() == '{' && input.back() == '}') {
    body = input.substr(1, input.size() - 2);
    offset = 1;
    simple = false;
  } else if (input.starts_with(kUrnPrefix)) {
    body = input.substr(kUrnPrefix.size());
    offset = kUrnPrefix.size();
    simple = false;
  }

  std::size_t hyphens = 0;
  std::size_t hyphen_at[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < body.size();) {
    std::size_t len = 1;
    const char32_t c = decode_utf8(body, i, &len).value_or(U'\uFFFD');
    if (c == U'-') {
      if (hyphens < 4) hyphen_at[hyphens] = i;
      ++hyphens;
    } else if (c >= 0x80 || hex_value(static_cast<char>(c)) < 0) {
      return {.kind = UuidParseError::Kind::Char, .character = c, .index = i + offset + 1};
    }
    i += len;
  }

  if (hyphens == 0 && simple) return {.kind = UuidParseError::Kind::SimpleLength, .length = input.size()};
  if (hyphens != 4) return {.kind = UuidParseError::Kind::GroupCount, .length = hyphens + 1};
  std::size_t group_begin = 0;
  for (std::size_t g = 0; g < 4; ++g) {
    const std::size_t len = hyphen_at[g] - group_begin;
    if (len != kGroupLength[g]) return {.kind = UuidParseError::Kind::GroupLength, .index = g, .length = len};
    group_begin = hyphen_at[g] + 1;
  }
  // Every character is valid, there are five groups and the first four have
  // their lengths, so the last one is off.
  return {.kind = UuidParseError::Kind::GroupLength, .index = 4, .length = body.size() - kGroupStart[4]};
}

void write_hyphenated(const Uuid::Bytes& b, char* out) {
  std::size_t o = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out[o++] = '-';
    out[o++] = kHex[b[i] >> 4];
    out[o++] = kHex[b[i] & 0xf];
  }
}

// The process-wide state of version 7 ids: the last timestamp used and a
// 42-bit counter (12 bits in rand_a, 30 in the top of rand_b).
struct V7State {
  std::mutex mu;
  std::uint64_t last_ms = 0;
  std::uint64_t counter = 0;
};

constexpr std::uint64_t kCounterBits = 42;
constexpr std::uint64_t kCounterMax = (std::uint64_t{1} << kCounterBits) - 1;
constexpr std::uint64_t kMaxTimestamp = (std::uint64_t{1} << 48) - 1;

std::uint64_t random_u64() {
  std::uint64_t v;
  fill_random(&v, sizeof v);
  return v;
}

// A fresh counter for a new millisecond: random, with the top bit clear so
// that a burst inside one millisecond has room to count up.
std::uint64_t seed_counter() { return random_u64() & (kCounterMax >> 1); }

Uuid make_v7(std::uint64_t ms, std::uint64_t counter, std::uint32_t tail) {
  Uuid::Bytes b{};
  for (int i = 0; i < 6; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(ms >> (40 - 8 * i));
  const std::uint64_t rand_a = counter >> 30;          // 12 bits
  const std::uint64_t counter_low = counter & ((1u << 30) - 1);  // 30 bits
  b[6] = static_cast<std::uint8_t>(0x70 | (rand_a >> 8));
  b[7] = static_cast<std::uint8_t>(rand_a & 0xff);
  b[8] = static_cast<std::uint8_t>(0x80 | (counter_low >> 24));
  b[9] = static_cast<std::uint8_t>(counter_low >> 16);
  b[10] = static_cast<std::uint8_t>(counter_low >> 8);
  b[11] = static_cast<std::uint8_t>(counter_low);
  b[12] = static_cast<std::uint8_t>(tail >> 24);
  b[13] = static_cast<std::uint8_t>(tail >> 16);
  b[14] = static_cast<std::uint8_t>(tail >> 8);
  b[15] = static_cast<std::uint8_t>(tail);
  return Uuid(b);
}

}  // namespace

std::string UuidParseError::display() const {
  switch (kind) {
    case Kind::Char: {
      std::string c;
      append_utf8(c, character);
      return fmt::format(
          "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `{}` at {}",
          c, index);
    }
    case Kind::SimpleLength:
      return fmt::format("invalid length: expected length 32 for simple format, found {}", length);
    case Kind::GroupCount:
      return fmt::format("invalid group count: expected 5, found {}", length);
    case Kind::GroupLength:
      return fmt::format("invalid group length in group {}: expected {}, found {}", index,
                         index < 5 ? kGroupLength[index] : 0, length);
    case Kind::InvalidUtf8:
      return "non-UTF8 input";
  }
  return "failed to parse a UUID";
}

Uuid Uuid::new_v4() {
  Bytes b;
  fill_random(b.data(), b.size());
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3f) | 0x80);
  return Uuid(b);
}

Uuid Uuid::now_v7() {
  static V7State state;
  const auto now = static_cast<std::uint64_t>(platform::base::now_ms()) & kMaxTimestamp;
  const auto tail = static_cast<std::uint32_t>(random_u64());
  std::lock_guard lock(state.mu);
  if (now > state.last_ms) {
    state.last_ms = now;
    state.counter = seed_counter();
  } else if (state.counter < kCounterMax) {
    // Same millisecond, or the clock stepped back: keep the last timestamp
    // and count up so ids keep increasing.
    ++state.counter;
  } else {
    // Counter exhausted: borrow the next millisecond.
    ++state.last_ms;
    state.counter = seed_counter();
  }
  return make_v7(state.last_ms, state.counter, tail);
}

Uuid Uuid::v7_at(std::int64_t unix_ms) {
  const auto ms = static_cast<std::uint64_t>(unix_ms < 0 ? 0 : unix_ms) & kMaxTimestamp;
  return make_v7(ms, random_u64() & kCounterMax, static_cast<std::uint32_t>(random_u64()));
}

Result<Uuid, UuidParseError> Uuid::parse(std::string_view text) {
  std::optional<Uuid> id;
  switch (text.size()) {
    case 32:
      id = parse_simple(text);
      break;
    case 36:
      id = parse_hyphenated(text);
      break;
    case 38:
      if (text.front() == '{' && text.back() == '}') id = parse_hyphenated(text.substr(1, 36));
      break;
    case 45:
      if (text.starts_with(kUrnPrefix)) id = parse_hyphenated(text.substr(kUrnPrefix.size()));
      break;
    default:
      break;
  }
  if (id) return *id;
  return std::unexpected(explain(text));
}

std::optional<Uuid> Uuid::from_slice(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != 16) return std::nullopt;
  Bytes b;
  std::memcpy(b.data(), bytes.data(), 16);
  return Uuid(b);
}

std::optional<Uuid> Uuid::from_slice(std::span<const std::byte> bytes) {
  return from_slice(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::int64_t> Uuid::v7_unix_ms() const {
  if (version() != 7) return std::nullopt;
  std::int64_t ms = 0;
  for (int i = 0; i < 6; ++i) ms = (ms << 8) | bytes_[static_cast<std::size_t>(i)];
  return ms;
}

std::string Uuid::to_string() const {
  std::string out(36, '\0');
  write_hyphenated(bytes_, out.data());
  return out;
}

std::string Uuid::simple() const {
  std::string out(32, '\0');
  for (std::size_t i = 0; i < 16; ++i) {
    out[2 * i] = kHex[bytes_[i] >> 4];
    out[2 * i + 1] = kHex[bytes_[i] & 0xf];
  }
  return out;
}

std::string Uuid::urn() const { return std::string(kUrnPrefix) + to_string(); }

std::string Uuid::braced() const { return "{" + to_string() + "}"; }

void debug_fmt(std::string& out, const Uuid& id, bool, int) {
  char buf[36];
  write_hyphenated(id.bytes(), buf);
  out.append(buf, 36);
}

Uuid SystemIdSource::new_v4() { return Uuid::new_v4(); }
Uuid SystemIdSource::new_v7() { return Uuid::now_v7(); }

IdSource& system_id_source() {
  static SystemIdSource source;
  return source;
}

}  // namespace platform::base

std::size_t std::hash<platform::base::Uuid>::operator()(const platform::base::Uuid& id) const noexcept {
  return static_cast<std::size_t>(platform::base::fnv1a64(std::span<const std::uint8_t>(id.bytes())));
}
