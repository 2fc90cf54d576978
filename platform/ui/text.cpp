#include "platform/ui/text.h"

#include <QFont>
#include <QFontMetricsF>
#include <QTextOption>

#include <cmath>
#include <functional>
#include <unordered_map>

#include "platform/ui/text_qt.h"

namespace platform::ui {

QFont qfont_for(const TextStyle& s) {
  QFont f(QString::fromStdString(s.font_family));
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(s.font_size))));
  f.setWeight(static_cast<QFont::Weight>(std::clamp(s.font_weight, 100, 900)));
  f.setItalic(s.italic);
  // Pictures must not depend on the machine's hinting configuration.
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

TextLayout::TextLayout(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TextLayout::~TextLayout() = default;

std::shared_ptr<const TextLayout> TextLayout::layout(std::string_view text, const TextStyle& style,
                                                     std::optional<float> wrap_width) {
  auto impl = std::make_unique<Impl>();
  impl->style = style;
  QFont font = qfont_for(style);
  QFontMetricsF fm(font);
  QString q = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  const bool nowrap = style.white_space == WhiteSpace::Nowrap;
  if (nowrap) q.replace(QChar('\n'), QChar(' '));
  if (nowrap && style.ellipsis && wrap_width && fm.horizontalAdvance(q) > *wrap_width) {
    q = fm.elidedText(q, Qt::ElideRight, *wrap_width);
  }
  q.replace(QChar('\n'), QChar::LineSeparator);
  impl->shown = q.toStdString();
  impl->layout.setText(q);
  impl->layout.setFont(font);
  QTextOption opt;
  opt.setWrapMode(nowrap || !wrap_width ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
  if (wrap_width && *wrap_width == 0 && !nowrap) opt.setWrapMode(QTextOption::WordWrap);
  opt.setUseDesignMetrics(true);
  opt.setAlignment(style.align == TextAlign::Center  ? Qt::AlignHCenter
                   : style.align == TextAlign::Right ? Qt::AlignRight
                                                     : Qt::AlignLeft);
  impl->layout.setTextOption(opt);
  const float line_h = style.line_height.value_or(static_cast<float>(std::ceil(fm.height())));
  const float ascent_pad = (line_h - static_cast<float>(fm.height())) / 2;
  float width = 0, y = 0;
  impl->layout.beginLayout();
  for (;;) {
    QTextLine line = impl->layout.createLine();
    if (!line.isValid()) break;
    if (wrap_width) line.setLineWidth(std::max(0.f, *wrap_width));
    line.setPosition(QPointF(0, y + ascent_pad));
    width = std::max(width, static_cast<float>(line.naturalTextWidth()));
    y += line_h;
  }
  impl->layout.endLayout();
  if (impl->layout.lineCount() == 0) y = line_h;
  impl->size = {std::ceil(width), y};
  return std::shared_ptr<const TextLayout>(new TextLayout(std::move(impl)));
}

namespace {

struct KeyView {
  std::string_view text;
  const TextStyle* style;
  std::optional<float> wrap;
};

struct Key {
  std::string text;
  TextStyle style;
  std::optional<float> wrap;
  KeyView view() const { return {text, &style, wrap}; }
};

std::size_t hash_of(const KeyView& k) {
  std::size_t h = std::hash<std::string_view>{}(k.text);
  auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  const TextStyle& s = *k.style;
  mix(std::hash<std::string>{}(s.font_family));
  mix(std::hash<float>{}(s.font_size));
  mix(static_cast<std::size_t>(s.font_weight) << 8 | static_cast<std::size_t>(s.italic) << 1 |
      static_cast<std::size_t>(s.ellipsis) | static_cast<std::size_t>(s.white_space) << 4 |
      static_cast<std::size_t>(s.align) << 6);
  mix(s.line_height ? std::hash<float>{}(*s.line_height) : 1);
  mix(k.wrap ? std::hash<float>{}(*k.wrap) : 2);
  mix(s.color.to_rgba());
  return h;
}

bool same(const KeyView& a, const KeyView& b) {
  return a.text == b.text && a.wrap == b.wrap && *a.style == *b.style;
}

struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(const Key& k) const { return hash_of(k.view()); }
  std::size_t operator()(const KeyView& k) const { return hash_of(k); }
};

struct KeyEq {
  using is_transparent = void;
  bool operator()(const Key& a, const Key& b) const { return same(a.view(), b.view()); }
  bool operator()(const KeyView& a, const Key& b) const { return same(a, b.view()); }
  bool operator()(const Key& a, const KeyView& b) const { return same(a.view(), b); }
};

}  // namespace

struct TextLayoutCache::Maps {
  using Map = std::unordered_map<Key, std::shared_ptr<const TextLayout>, KeyHash, KeyEq>;
  Map current, previous;
};

TextLayoutCache::TextLayoutCache() : maps_(std::make_unique<Maps>()) {}
TextLayoutCache::~TextLayoutCache() = default;

std::shared_ptr<const TextLayout> TextLayoutCache::layout(std::string_view text, const TextStyle& style,
                                                          std::optional<float> wrap_width) {
  KeyView view{text, &style, wrap_width};
  if (auto it = maps_->current.find(view); it != maps_->current.end()) return it->second;
  if (auto it = maps_->previous.find(view); it != maps_->previous.end()) {
    auto node = maps_->previous.extract(it);
    return maps_->current.insert(std::move(node)).position->second;
  }
  ++built_;
  auto l = TextLayout::layout(text, style, wrap_width);
  maps_->current.emplace(Key{std::string(text), style, wrap_width}, l);
  return l;
}

void TextLayoutCache::finish_frame() {
  maps_->previous = std::move(maps_->current);
  maps_->current.clear();
}

std::size_t TextLayoutCache::size() const { return maps_->current.size() + maps_->previous.size(); }

Size TextLayout::size() const { return impl_->size; }
std::size_t TextLayout::line_count() const { return static_cast<std::size_t>(impl_->layout.lineCount()); }
const std::string& TextLayout::text() const { return impl_->shown; }
const TextStyle& TextLayout::style() const { return impl_->style; }

}  // namespace platform::ui
