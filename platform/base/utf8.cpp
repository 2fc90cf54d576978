#include "platform/base/utf8.h"

#include <algorithm>
#include <cstdint>

namespace platform::base {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Scans ASCII bytes eight at a time; returns the index of the first non-ASCII
// byte at or after `i`.
std::size_t skip_ascii(std::string_view text, std::size_t i) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  while (i + 8 <= n) {
    std::uint64_t w;
    __builtin_memcpy(&w, p + i, 8);
    if ((w & 0x8080808080808080ULL) != 0) break;
    i += 8;
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

}  // namespace

std::optional<char32_t> decode_utf8(std::string_view text, std::size_t offset, std::size_t* length) {
  std::size_t dummy;
  std::size_t& len = length != nullptr ? *length : dummy;
  len = 1;
  if (offset >= text.size()) return std::nullopt;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + offset;
  const std::size_t avail = text.size() - offset;
  const unsigned char b0 = p[0];
  if (b0 < 0x80) return b0;

  const utf8_detail::Lead lead = utf8_detail::kLeads[b0];
  static constexpr unsigned char kLeadMask[] = {0x7F, 0x1F, 0x0F, 0x07};
  char32_t c = b0 & kLeadMask[lead.need];
  for (std::size_t k = 1; k <= lead.need; ++k) {
    if (k >= avail) {
      len = k;
      return std::nullopt;  // truncated
    }
    const unsigned char b = p[k];
    const bool ok = k == 1 ? lead.allows_first(b) : is_utf8_continuation(b);
    if (!ok) {
      len = k;
      return std::nullopt;
    }
    c = (c << 6) | (b & 0x3F);
  }
  len = lead.need + 1u;
  return c;
}

void append_utf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::size_t scalar_count(std::string_view text) {
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t ascii_end = skip_ascii(text, i);
    count += ascii_end - i;
    i = ascii_end;
    if (i >= text.size()) break;
    std::size_t len;
    decode_utf8(text, i, &len);
    ++count;
    i += len;
  }
  return count;
}

std::string to_valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t ascii_end = skip_ascii(text, i);
    out.append(text.substr(i, ascii_end - i));
    i = ascii_end;
    if (i >= text.size()) break;
    std::size_t len;
    if (decode_utf8(text, i, &len)) {
      out.append(text.substr(i, len));
    } else {
      append_utf8(out, kReplacement);
    }
    i += len;
  }
  return out;
}

bool is_char_boundary(std::string_view text, std::size_t offset) {
  if (offset == 0 || offset == text.size()) return true;
  if (offset > text.size()) return false;
  return !is_utf8_continuation(static_cast<unsigned char>(text[offset]));
}

std::size_t char_floor(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return text.size();
  // A sequence is at most 4 bytes: look back no further than 3 bytes.
  std::size_t i = offset;
  while (i > 0 && offset - i < 3 && is_utf8_continuation(static_cast<unsigned char>(text[i]))) --i;
  return is_utf8_continuation(static_cast<unsigned char>(text[i])) ? offset : i;
}

std::u16string to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t len;
    const char32_t c = decode_utf8(text, i, &len).value_or(kReplacement);
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += len;
  }
  return out;
}

std::string from_utf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    append_utf8(out, c);
  }
  return out;
}

std::size_t utf8_to_utf16_offset(std::string_view text, std::size_t byte_offset) {
  byte_offset = std::min(byte_offset, text.size());
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < byte_offset) {
    const std::size_t ascii_end = std::min(skip_ascii(text, i), byte_offset);
    units += ascii_end - i;
    i = ascii_end;
    if (i >= byte_offset) break;
    std::size_t len;
    const char32_t c = decode_utf8(text, i, &len).value_or(kReplacement);
    if (i + len > byte_offset) break;  // inside this sequence: count its start
    units += c >= 0x10000 ? 2 : 1;
    i += len;
  }
  return units;
}

std::size_t utf16_to_utf8_offset(std::string_view text, std::size_t utf16_offset) {
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < text.size() && units < utf16_offset) {
    std::size_t len;
    const char32_t c = decode_utf8(text, i, &len).value_or(kReplacement);
    const std::size_t w = c >= 0x10000 ? 2 : 1;
    if (units + w > utf16_offset) break;  // inside a surrogate pair
    units += w;
    i += len;
  }
  return i;
}

std::size_t utf16_length(std::string_view text) { return utf8_to_utf16_offset(text, text.size()); }

}  // namespace platform::base
