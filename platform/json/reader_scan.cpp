// platform/json/reader_scan.cpp — strings, and values skipped or captured
// without being read.
#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/utf8.h"
#include "platform/json/reader.h"

namespace platform::json {
namespace {

inline bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Bytes that end the fast scan of a string: '"', '\\' and control characters.
constexpr bool kStrStop[256] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,
};


// The index of the first byte at or after i that ends the fast scan of a
// string ('"', '\\', a control character), or n; `high` gathers the bytes
// passed (their top bit tells whether any was non-ASCII).
inline std::size_t scan_str(const char* data, std::size_t i, std::size_t n, unsigned char& high) {
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i control_max = _mm_set1_epi8(0x1F);
  __m128i seen = _mm_setzero_si128();
  while (n - i >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                      _mm_cmpeq_epi8(_mm_max_epu8(v, control_max), control_max));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stop));
    if (mask != 0) {
      const unsigned k = static_cast<unsigned>(__builtin_ctz(mask));
      // Only the bytes before the stop count.
      const unsigned before = static_cast<unsigned>(_mm_movemask_epi8(v)) & ((1u << k) - 1);
      if (before) high |= 0x80;
      i += k;
      if (_mm_movemask_epi8(seen)) high |= 0x80;
      return i;
    }
    seen = _mm_or_si128(seen, v);
    i += 16;
  }
  if (_mm_movemask_epi8(seen)) high |= 0x80;
  while (i < n && !kStrStop[static_cast<unsigned char>(data[i])]) high |= static_cast<unsigned char>(data[i++]);
  return i;
}

// What a one-letter escape stands for (0: not one).
constexpr auto kSimpleEscape = [] {
  std::array<char, 256> t{};
  t['"'] = '"';
  t['\\'] = '\\';
  t['/'] = '/';
  t['b'] = '\b';
  t['f'] = '\f';
  t['n'] = '\n';
  t['r'] = '\r';
  t['t'] = '\t';
  return t;
}();

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// ---- strings -------------------------------------------------------------------

Result<std::uint16_t> Reader::decode_hex_escape() {
  if (pos_ + 4 > in_.size()) {
    pos_ = in_.size();
    return std::unexpected(error(ErrorCode::EofWhileParsingString));
  }
  std::uint16_t n = 0;
  for (int i = 0; i < 4; ++i) {
    int v = hex_value(static_cast<unsigned char>(in_[pos_++]));
    if (v < 0) return std::unexpected(error(ErrorCode::InvalidEscape));
    n = static_cast<std::uint16_t>((n << 4) + v);
  }
  return n;
}

Status Reader::parse_escape(std::string& scratch) {
  if (pos_ >= in_.size()) return std::unexpected(error(ErrorCode::EofWhileParsingString));
  char c = in_[pos_++];
  switch (c) {
    case '"': scratch.push_back('"'); return {};
    case '\\': scratch.push_back('\\'); return {};
    case '/': scratch.push_back('/'); return {};
    case 'b': scratch.push_back('\b'); return {};
    case 'f': scratch.push_back('\f'); return {};
    case 'n': scratch.push_back('\n'); return {};
    case 'r': scratch.push_back('\r'); return {};
    case 't': scratch.push_back('\t'); return {};
    case 'u': break;
    default: return std::unexpected(error(ErrorCode::InvalidEscape));
  }
  PLATFORM_TRY(char32_t scalar, hex_escape_scalar());
  platform::base::append_utf8(scratch, scalar);
  return {};
}

Result<char32_t> Reader::hex_escape_scalar() {
  PLATFORM_TRY(std::uint16_t n, decode_hex_escape());
  if (n >= 0xDC00 && n <= 0xDFFF) return std::unexpected(error(ErrorCode::LoneLeadingSurrogateInHexEscape));
  if (n < 0xD800 || n > 0xDBFF) return static_cast<char32_t>(n);
  for (char expected : {'\\', 'u'}) {
    if (pos_ >= in_.size()) return std::unexpected(error(ErrorCode::EofWhileParsingString));
    if (in_[pos_++] != expected) return std::unexpected(error(ErrorCode::UnexpectedEndOfHexEscape));
  }
  PLATFORM_TRY(std::uint16_t n2, decode_hex_escape());
  if (n2 < 0xDC00 || n2 > 0xDFFF) return std::unexpected(error(ErrorCode::LoneLeadingSurrogateInHexEscape));
  return static_cast<char32_t>(((static_cast<std::uint32_t>(n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
}

Result<std::string_view> Reader::parse_str(std::string& scratch) {
  scratch.clear();
  const std::size_t n = in_.size();
  const char* data = in_.data();
  std::size_t start = pos_;
  bool copied = false;
  unsigned char high = 0;
  for (;;) {
    pos_ = scan_str(data, pos_, n, high);
    if (pos_ == n) return std::unexpected(error(ErrorCode::EofWhileParsingString));
    char c = data[pos_];
    if (c == '"') {
      std::string_view result;
      if (!copied) {
        result = in_.substr(start, pos_ - start);
      } else {
        scratch.append(data + start, pos_ - start);
        result = scratch;
      }
      ++pos_;
      if ((high & 0x80) && !platform::base::is_valid_utf8(result))
        return std::unexpected(error(ErrorCode::InvalidUnicodeCodePoint));
      return result;
    }
    if (c == '\\') {
      if (!copied) {
        // Unescaped text is never longer than the escaped text: room for
        // the whole string up front, found by a scan that only steps over
        // escapes (errors are left to the parse).
        std::size_t end = pos_;
        for (;;) {
          unsigned char ignored = 0;
          end = scan_str(data, end, n, ignored);
          if (end + 1 >= n || data[end] != '\\') break;
          end += 2;
        }
        scratch.reserve(std::min(end, n) - start);
        copied = true;
      }
      scratch.append(data + start, pos_ - start);
      ++pos_;
      // The one-letter escapes here; \u and errors in parse_escape.
      const char simple = pos_ < n ? kSimpleEscape[static_cast<unsigned char>(data[pos_])] : 0;
      if (simple) {
        scratch.push_back(simple);
        ++pos_;
      } else {
        PLATFORM_TRY_VOID(parse_escape(scratch));
      }
      start = pos_;
      continue;
    }
    ++pos_;
    return std::unexpected(error(ErrorCode::ControlCharacterWhileParsingString));
  }
}

Status Reader::ignore_escape() {
  if (pos_ >= in_.size()) return std::unexpected(error(ErrorCode::EofWhileParsingString));
  switch (in_[pos_++]) {
    case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': return {};
    case 'u': {
      if (check_skipped_text_) {
        PLATFORM_TRY_VOID(hex_escape_scalar());
      } else {
        PLATFORM_TRY_VOID(decode_hex_escape());
      }
      return {};
    }
    default: return std::unexpected(error(ErrorCode::InvalidEscape));
  }
}

Status Reader::ignore_str() {
  const std::size_t n = in_.size();
  const char* data = in_.data();
  // Escapes give whole sequences and split the text only at ASCII bytes, so
  // checking each unescaped stretch is checking the string.
  bool valid_utf8 = true;
  for (;;) {
    unsigned char high = 0;
    const std::size_t start = pos_;
    pos_ = scan_str(data, pos_, n, high);
    if (pos_ == n) return std::unexpected(error(ErrorCode::EofWhileParsingString));
    if (check_skipped_text_ && (high & 0x80) && valid_utf8)
      valid_utf8 = platform::base::is_valid_utf8(in_.substr(start, pos_ - start));
    char c = data[pos_];
    if (c == '"') {
      ++pos_;
      if (!valid_utf8) return std::unexpected(error(ErrorCode::InvalidUnicodeCodePoint));
      return {};
    }
    if (c == '\\') {
      ++pos_;
      PLATFORM_TRY_VOID(ignore_escape());
      continue;
    }
    return std::unexpected(error(ErrorCode::ControlCharacterWhileParsingString));
  }
}

// ---- skipping and capturing ------------------------------------------------------

Status Reader::ignore_number() {
  int c = pos_ < in_.size() ? static_cast<unsigned char>(in_[pos_++]) : 0;
  if (c == '0') {
    if (is_digit(peek())) return std::unexpected(peek_error(ErrorCode::InvalidNumber));
  } else if (c >= '1' && c <= '9') {
    while (is_digit(peek())) eat();
  } else {
    return std::unexpected(error(ErrorCode::InvalidNumber));
  }
  if (peek() == '.') {
    eat();
    if (!is_digit(peek())) return std::unexpected(peek_error(ErrorCode::InvalidNumber));
    while (is_digit(peek())) eat();
  }
  if (peek() == 'e' || peek() == 'E') {
    eat();
    if (peek() == '+' || peek() == '-') eat();
    int d = pos_ < in_.size() ? static_cast<unsigned char>(in_[pos_++]) : 0;
    if (!is_digit(d)) return std::unexpected(error(ErrorCode::InvalidNumber));
    while (is_digit(peek())) eat();
  }
  return {};
}

namespace {
// The enclosing '[' / '{' of a skipped value: inline up to a modest depth,
// then on the heap (no recursion on any depth).
class BracketStack {
 public:
  bool empty() const { return size_ == 0; }
  void push_back(char c) {
    if (size_ < kInline) inline_[size_] = c;
    else heap_.push_back(c);
    ++size_;
  }
  char back() const { return size_ <= kInline ? inline_[size_ - 1] : heap_.back(); }
  void pop_back() {
    if (size_ > kInline) heap_.pop_back();
    --size_;
  }

 private:
  static constexpr std::size_t kInline = 64;
  std::size_t size_ = 0;
  char inline_[kInline];
  std::vector<char> heap_;
};
}  // namespace

Status Reader::skip_value() {
  BracketStack stack;
  char enclosing = 0;
  for (;;) {
    int c = peek_ws();
    if (c < 0) return std::unexpected(peek_error(ErrorCode::EofWhileParsingValue));
    char frame = 0;
    switch (c) {
      case 'n': eat(); PLATFORM_TRY_VOID(parse_ident("ull")); break;
      case 't': eat(); PLATFORM_TRY_VOID(parse_ident("rue")); break;
      case 'f': eat(); PLATFORM_TRY_VOID(parse_ident("alse")); break;
      case '-': eat(); PLATFORM_TRY_VOID(ignore_number()); break;
      case '"': eat(); PLATFORM_TRY_VOID(ignore_str()); break;
      case '[':
      case '{':
        if (enclosing) stack.push_back(enclosing);
        enclosing = 0;
        eat();
        frame = static_cast<char>(c);
        break;
      default:
        if (is_digit(c)) {
          PLATFORM_TRY_VOID(ignore_number());
          break;
        }
        return std::unexpected(peek_error(ErrorCode::ExpectedSomeValue));
    }
    bool accept_comma;
    if (frame) {
      accept_comma = false;
    } else if (enclosing) {
      frame = enclosing;
      enclosing = 0;
      accept_comma = true;
    } else if (!stack.empty()) {
      frame = stack.back();
      stack.pop_back();
      accept_comma = true;
    } else {
      return {};
    }
    for (;;) {
      int d = peek_ws();
      if (d == ',' && accept_comma) {
        eat();
        break;
      }
      if ((d == ']' && frame == '[') || (d == '}' && frame == '{')) {
        eat();
        if (stack.empty()) return {};
        frame = stack.back();
        stack.pop_back();
        accept_comma = true;
        continue;
      }
      if (d < 0)
        return std::unexpected(
            peek_error(frame == '[' ? ErrorCode::EofWhileParsingList : ErrorCode::EofWhileParsingObject));
      if (accept_comma)
        return std::unexpected(
            peek_error(frame == '[' ? ErrorCode::ExpectedListCommaOrEnd : ErrorCode::ExpectedObjectCommaOrEnd));
      break;
    }
    if (frame == '{') {
      int d = peek_ws();
      if (d == '"') eat();
      else if (d < 0) return std::unexpected(peek_error(ErrorCode::EofWhileParsingObject));
      else return std::unexpected(peek_error(ErrorCode::KeyMustBeAString));
      PLATFORM_TRY_VOID(ignore_str());
      d = peek_ws();
      if (d == ':') eat();
      else if (d < 0) return std::unexpected(peek_error(ErrorCode::EofWhileParsingObject));
      else return std::unexpected(peek_error(ErrorCode::ExpectedColon));
    }
    enclosing = frame;
  }
}

Result<std::string_view> Reader::capture_raw() {
  peek_ws();
  std::size_t start = pos_;
  PLATFORM_TRY_VOID(skip_value());
  return in_.substr(start, pos_ - start);
}

Result<std::string_view> Reader::capture_kept_raw() {
  check_skipped_text_ = true;
  auto raw = capture_raw();
  check_skipped_text_ = false;
  return raw;
}

namespace {
// Reads a value the way a field read does, keeping nothing.
struct ValidateVisitor {
  Reader& r;
  Status null() { return {}; }
  Status boolean(bool) { return {}; }
  Status number(const Number&) { return {}; }
  Status string(std::string_view) { return {}; }
  Status seq(SeqAccess& seq) {
    for (;;) {
      PLATFORM_TRY(bool more, seq.next());
      if (!more) return {};
      PLATFORM_TRY_VOID(r.read_any(ValidateVisitor{r}));
    }
  }
  Status map(MapAccess& map) {
    for (;;) {
      PLATFORM_TRY(auto key, map.next_key());
      if (!key) return {};
      PLATFORM_TRY_VOID(map.colon());
      PLATFORM_TRY_VOID(r.read_any(ValidateVisitor{r}));
    }
  }
};
}  // namespace

Status Reader::validate_any() { return read_any(ValidateVisitor{*this}); }

Result<std::string_view> Reader::capture_content() {
  peek_ws();
  std::size_t start = pos_;
  PLATFORM_TRY_VOID(validate_any());
  return in_.substr(start, pos_ - start);
}

}  // namespace platform::json
