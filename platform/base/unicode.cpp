// Segmentation over ICU. The break iterators read the UTF-8 text in place
// (a UText over the bytes, whose native indices are byte offsets), and the
// boundary queries work near the asked offset: ICU backs up to a safe point
// with its reverse rules instead of segmenting from the start of the text.
#include "platform/base/unicode.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <climits>
#include <memory>

#include "platform/base/error.h"

namespace platform::base {
namespace {

enum class Kind { Grapheme, Word };

// One iterator of each kind per thread: creating one costs far more than a query.
icu::BreakIterator& iterator(Kind kind) {
  thread_local std::unique_ptr<icu::BreakIterator> grapheme;
  thread_local std::unique_ptr<icu::BreakIterator> word;
  auto& slot = kind == Kind::Grapheme ? grapheme : word;
  if (!slot) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale& root = icu::Locale::getRoot();
    slot.reset(kind == Kind::Grapheme ? icu::BreakIterator::createCharacterInstance(root, status)
                                      : icu::BreakIterator::createWordInstance(root, status));
    if (U_FAILURE(status) || !slot) fatal(std::string("cannot create ICU break iterator: ") + u_errorName(status));
  }
  return *slot;
}

// A break iterator attached to `text` for the length of a query.
class Segmenter {
 public:
  Segmenter(Kind kind, std::string_view text) : bi_(iterator(kind)), size_(text.size()) {
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) fatal("text too large to segment");
    UErrorCode status = U_ZERO_ERROR;
    utext_openUTF8(&ut_, text.data(), static_cast<int64_t>(text.size()), &status);
    bi_.setText(&ut_, status);
    if (U_FAILURE(status)) fatal(std::string("cannot segment text: ") + u_errorName(status));
  }
  ~Segmenter() { utext_close(&ut_); }
  Segmenter(const Segmenter&) = delete;
  Segmenter& operator=(const Segmenter&) = delete;

  std::size_t size() const { return size_; }
  bool is_boundary(std::size_t offset) { return bi_.isBoundary(static_cast<int32_t>(offset)); }

  // The boundary at or before `offset` (offset within the text).
  std::size_t floor(std::size_t offset, std::string_view text) {
    const std::size_t at = char_floor(text, offset);
    if (at == 0 || at == size_ || bi_.isBoundary(static_cast<int32_t>(at))) return at;
    return checked(bi_.preceding(static_cast<int32_t>(at)), 0);
  }
  std::size_t ceil(std::size_t offset, std::string_view text) {
    if (offset == 0 || offset >= size_) return std::min(offset, size_);
    if (is_char_boundary(text, offset) && bi_.isBoundary(static_cast<int32_t>(offset))) return offset;
    return checked(bi_.following(static_cast<int32_t>(char_floor(text, offset))), size_);
  }
  std::size_t next(std::size_t offset, std::string_view text) {
    if (offset >= size_) return size_;
    return checked(bi_.following(static_cast<int32_t>(char_floor(text, offset))), size_);
  }
  std::size_t prev(std::size_t offset, std::string_view text) {
    if (offset == 0) return 0;
    const std::size_t at = char_floor(text, std::min(offset, size_));
    if (at != offset && at < size_ && bi_.isBoundary(static_cast<int32_t>(at))) return at;  // inside a sequence
    return checked(bi_.preceding(static_cast<int32_t>(at)), 0);
  }
  std::vector<std::size_t> all() {
    std::vector<std::size_t> out;
    for (int32_t b = bi_.first(); b != icu::BreakIterator::DONE; b = bi_.next()) out.push_back(static_cast<std::size_t>(b));
    if (out.empty() || out.back() != size_) out.push_back(size_);
    return out;
  }
  icu::BreakIterator& raw() { return bi_; }

 private:
  static std::size_t checked(int32_t b, std::size_t fallback) {
    return b == icu::BreakIterator::DONE ? fallback : static_cast<std::size_t>(b);
  }

  icu::BreakIterator& bi_;
  UText ut_ = UTEXT_INITIALIZER;
  std::size_t size_;
};

// Answers "is `offset` a grapheme boundary" without ICU when the answer is
// certainly yes: the character after the offset is ASCII other than a line
// feed (so no extending mark, joiner, spacing mark, Hangul jamo, regional
// indicator or pictograph continues a cluster there) and the character before
// it is not a Prepend character. Most offsets in running text qualify.
bool quick_grapheme_boundary(std::string_view text, std::size_t offset) {
  if (offset == 0 || offset >= text.size()) return offset <= text.size();
  const auto after = static_cast<unsigned char>(text[offset]);
  if (after >= 0x80) return false;
  const auto before = static_cast<unsigned char>(text[offset - 1]);
  if (after == '\n') return before != '\r';
  if (before < 0x80) return true;
  const std::size_t start = char_floor(text, offset - 1);
  std::size_t len = 0;
  const auto c = decode_utf8(text, start, &len);
  if (!c || start + len != offset) return false;  // leave odd bytes to ICU
  return u_getIntPropertyValue(static_cast<UChar32>(*c), UCHAR_GRAPHEME_CLUSTER_BREAK) != U_GCB_PREPEND;
}

}  // namespace

bool is_grapheme_boundary(std::string_view text, std::size_t offset) {
  if (offset == 0 || offset == text.size()) return true;
  if (offset > text.size() || !is_char_boundary(text, offset)) return false;
  if (quick_grapheme_boundary(text, offset)) return true;
  return Segmenter(Kind::Grapheme, text).is_boundary(offset);
}

std::size_t grapheme_floor(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return text.size();
  if (quick_grapheme_boundary(text, offset)) return offset;
  return Segmenter(Kind::Grapheme, text).floor(offset, text);
}

std::size_t grapheme_ceil(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return text.size();
  if (quick_grapheme_boundary(text, offset)) return offset;
  return Segmenter(Kind::Grapheme, text).ceil(offset, text);
}

std::size_t next_grapheme(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return text.size();
  return Segmenter(Kind::Grapheme, text).next(offset, text);
}

std::size_t prev_grapheme(std::string_view text, std::size_t offset) {
  if (offset == 0 || text.empty()) return 0;
  return Segmenter(Kind::Grapheme, text).prev(offset, text);
}

std::vector<std::size_t> grapheme_boundaries(std::string_view text) {
  if (text.empty()) return {0};
  return Segmenter(Kind::Grapheme, text).all();
}

std::size_t grapheme_count(std::string_view text) { return grapheme_boundaries(text).size() - 1; }

ByteRange snap_range_to_graphemes(std::string_view text, std::size_t start, std::size_t end) {
  start = std::min(start, text.size());
  end = std::min(end, text.size());
  if (text.empty()) return {0, 0};
  const bool start_ok = quick_grapheme_boundary(text, start);
  const bool end_ok = start == end || quick_grapheme_boundary(text, end);
  if (start_ok && end_ok) return {start, std::max(start, end)};
  Segmenter seg(Kind::Grapheme, text);
  if (start == end) {
    const std::size_t at = seg.floor(start, text);
    return {at, at};
  }
  const std::size_t s = start_ok ? start : seg.floor(start, text);
  std::size_t e = end_ok ? end : seg.ceil(end, text);
  if (e < s) e = s;
  return {s, e};
}

bool is_word_boundary(std::string_view text, std::size_t offset) {
  if (offset == 0 || offset == text.size()) return true;
  if (offset > text.size() || !is_char_boundary(text, offset)) return false;
  return Segmenter(Kind::Word, text).is_boundary(offset);
}

std::size_t word_floor(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return text.size();
  if (offset == 0) return 0;
  return Segmenter(Kind::Word, text).floor(offset, text);
}

std::size_t word_ceil(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return text.size();
  if (offset == 0) return 0;
  return Segmenter(Kind::Word, text).ceil(offset, text);
}

std::size_t next_word_boundary(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return text.size();
  return Segmenter(Kind::Word, text).next(offset, text);
}

std::size_t prev_word_boundary(std::string_view text, std::size_t offset) {
  if (offset == 0 || text.empty()) return 0;
  return Segmenter(Kind::Word, text).prev(offset, text);
}

std::vector<std::size_t> word_boundaries(std::string_view text) {
  if (text.empty()) return {0};
  return Segmenter(Kind::Word, text).all();
}

std::vector<WordSegment> words(std::string_view text) {
  std::vector<WordSegment> out;
  if (text.empty()) return out;
  Segmenter seg(Kind::Word, text);
  auto& bi = seg.raw();
  int32_t start = bi.first();
  for (int32_t end = bi.next(); end != icu::BreakIterator::DONE; start = end, end = bi.next()) {
    const bool is_word = bi.getRuleStatus() >= UBRK_WORD_NONE_LIMIT;
    out.push_back({static_cast<std::size_t>(start), static_cast<std::size_t>(end), is_word});
  }
  return out;
}

std::optional<WordSegment> word_at(std::string_view text, std::size_t offset) {
  if (text.empty()) return std::nullopt;
  Segmenter seg(Kind::Word, text);
  // At the end of the text the segment is the last one.
  const std::size_t start = offset >= text.size() ? seg.prev(text.size(), text) : seg.floor(offset, text);
  auto& bi = seg.raw();
  const int32_t end = bi.following(static_cast<int32_t>(start));
  const std::size_t e = end == icu::BreakIterator::DONE ? text.size() : static_cast<std::size_t>(end);
  return WordSegment{start, e, bi.getRuleStatus() >= UBRK_WORD_NONE_LIMIT};
}

bool is_white_space(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t len;
    auto c = decode_utf8(text, begin, &len);
    if (!c || !is_white_space(*c)) break;
    begin += len;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t start = char_floor(text, end - 1);
    std::size_t len;
    auto c = decode_utf8(text, start, &len);
    if (!c || start + len != end || !is_white_space(*c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace platform::base
