// platform/ui/style.h — an element's style and the fluent builder over it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/color.h"
#include "platform/ui/input.h"
#include "platform/ui/layout_style.h"
#include "platform/ui/scene.h"
#include "platform/ui/window.h"

namespace platform::ui {

struct Style {
  LayoutStyle layout;
  Fill background;
  Hsla border_color;
  Corners corner_radii;
  std::vector<BoxShadow> box_shadow;
  std::optional<float> opacity;
  std::optional<CursorStyle> cursor;
  TextStyleRefinement text;
};

// Builder methods for anything with a Style; each returns the element by
// rvalue so chains can be handed straight to `child`.
template <class Self>
class Styled {
 public:
  Style& style() { return style_; }
  const Style& style() const { return style_; }

  // display and direction
  Self&& flex() { return set([](Style& s) { s.layout.display = Display::Flex; }); }
  Self&& flex_row() { return set([](Style& s) { s.layout.display = Display::Flex; s.layout.flex_direction = FlexDirection::Row; }); }
  Self&& flex_col() { return set([](Style& s) { s.layout.display = Display::Flex; s.layout.flex_direction = FlexDirection::Column; }); }
  Self&& flex_wrap() { return set([](Style& s) { s.layout.flex_wrap = FlexWrap::Wrap; }); }
  Self&& hidden() { return set([](Style& s) { s.layout.display = Display::None; }); }
  // flexing
  Self&& flex_grow(float g = 1) { return set([=](Style& s) { s.layout.flex_grow = g; }); }
  Self&& flex_shrink(float f = 1) { return set([=](Style& s) { s.layout.flex_shrink = f; }); }
  Self&& flex_shrink_0() { return flex_shrink(0); }
  Self&& flex_basis(Length l) { return set([=](Style& s) { s.layout.flex_basis = l; }); }
  // "flex 1 1 0"
  Self&& flex_1() { return set([](Style& s) { s.layout.flex_grow = 1; s.layout.flex_shrink = 1; s.layout.flex_basis = platform::ui::relative(0); }); }
  Self&& gap(Length l) { return set([=](Style& s) { s.layout.gap = {l, l}; }); }
  Self&& gap_x(Length l) { return set([=](Style& s) { s.layout.gap.width = l; }); }
  Self&& gap_y(Length l) { return set([=](Style& s) { s.layout.gap.height = l; }); }
  // alignment
  Self&& items_start() { return set([](Style& s) { s.layout.align_items = AlignItems::Start; }); }
  Self&& items_center() { return set([](Style& s) { s.layout.align_items = AlignItems::Center; }); }
  Self&& items_end() { return set([](Style& s) { s.layout.align_items = AlignItems::End; }); }
  Self&& items_stretch() { return set([](Style& s) { s.layout.align_items = AlignItems::Stretch; }); }
  Self&& self_start() { return set([](Style& s) { s.layout.align_self = AlignItems::Start; }); }
  Self&& self_center() { return set([](Style& s) { s.layout.align_self = AlignItems::Center; }); }
  Self&& self_end() { return set([](Style& s) { s.layout.align_self = AlignItems::End; }); }
  Self&& justify_start() { return set([](Style& s) { s.layout.justify_content = JustifyContent::Start; }); }
  Self&& justify_center() { return set([](Style& s) { s.layout.justify_content = JustifyContent::Center; }); }
  Self&& justify_end() { return set([](Style& s) { s.layout.justify_content = JustifyContent::End; }); }
  Self&& justify_between() { return set([](Style& s) { s.layout.justify_content = JustifyContent::SpaceBetween; }); }
  Self&& justify_around() { return set([](Style& s) { s.layout.justify_content = JustifyContent::SpaceAround; }); }
  // sizes
  Self&& w(Length l) { return set([=](Style& s) { s.layout.size.width = l; }); }
  Self&& h(Length l) { return set([=](Style& s) { s.layout.size.height = l; }); }
  Self&& size(Length l) { return set([=](Style& s) { s.layout.size = {l, l}; }); }
  Self&& w_full() { return w(full()); }
  Self&& h_full() { return h(full()); }
  Self&& size_full() { return size(full()); }
  Self&& min_w(Length l) { return set([=](Style& s) { s.layout.min_size.width = l; }); }
  Self&& min_h(Length l) { return set([=](Style& s) { s.layout.min_size.height = l; }); }
  Self&& max_w(Length l) { return set([=](Style& s) { s.layout.max_size.width = l; }); }
  Self&& max_h(Length l) { return set([=](Style& s) { s.layout.max_size.height = l; }); }
  Self&& aspect_ratio(float r) { return set([=](Style& s) { s.layout.aspect_ratio = r; }); }
  // padding and margin
  Self&& p(Length l) { return set([=](Style& s) { s.layout.padding = EdgesOf<Length>::all(l); }); }
  Self&& padding_x(Length l) { return set([=](Style& s) { s.layout.padding.left = s.layout.padding.right = l; }); }
  Self&& padding_y(Length l) { return set([=](Style& s) { s.layout.padding.top = s.layout.padding.bottom = l; }); }
  Self&& pt(Length l) { return set([=](Style& s) { s.layout.padding.top = l; }); }
  Self&& pr(Length l) { return set([=](Style& s) { s.layout.padding.right = l; }); }
  Self&& pb(Length l) { return set([=](Style& s) { s.layout.padding.bottom = l; }); }
  Self&& pl(Length l) { return set([=](Style& s) { s.layout.padding.left = l; }); }
  Self&& m(Length l) { return set([=](Style& s) { s.layout.margin = EdgesOf<Length>::all(l); }); }
  Self&& margin_x(Length l) { return set([=](Style& s) { s.layout.margin.left = s.layout.margin.right = l; }); }
  Self&& margin_y(Length l) { return set([=](Style& s) { s.layout.margin.top = s.layout.margin.bottom = l; }); }
  Self&& mx_auto() { return margin_x(auto_length()); }
  Self&& mt(Length l) { return set([=](Style& s) { s.layout.margin.top = l; }); }
  Self&& mr(Length l) { return set([=](Style& s) { s.layout.margin.right = l; }); }
  Self&& mb(Length l) { return set([=](Style& s) { s.layout.margin.bottom = l; }); }
  Self&& ml(Length l) { return set([=](Style& s) { s.layout.margin.left = l; }); }
  // positioning
  Self&& relative() { return set([](Style& s) { s.layout.position = Position::Relative; }); }
  Self&& absolute() { return set([](Style& s) { s.layout.position = Position::Absolute; }); }
  Self&& top(Length l) { return set([=](Style& s) { s.layout.inset.top = l; }); }
  Self&& right(Length l) { return set([=](Style& s) { s.layout.inset.right = l; }); }
  Self&& bottom(Length l) { return set([=](Style& s) { s.layout.inset.bottom = l; }); }
  Self&& left(Length l) { return set([=](Style& s) { s.layout.inset.left = l; }); }
  Self&& inset(Length l) { return set([=](Style& s) { s.layout.inset = EdgesOf<Length>::all(l); }); }
  // overflow
  Self&& overflow_hidden() { return set([](Style& s) { s.layout.overflow = {Overflow::Hidden, Overflow::Hidden}; }); }
  Self&& overflow_x_hidden() { return set([](Style& s) { s.layout.overflow.x = Overflow::Hidden; }); }
  Self&& overflow_y_hidden() { return set([](Style& s) { s.layout.overflow.y = Overflow::Hidden; }); }
  Self&& overflow_scroll() { return set([](Style& s) { s.layout.overflow = {Overflow::Scroll, Overflow::Scroll}; }); }
  Self&& overflow_x_scroll() { return set([](Style& s) { s.layout.overflow.x = Overflow::Scroll; }); }
  Self&& overflow_y_scroll() { return set([](Style& s) { s.layout.overflow.y = Overflow::Scroll; }); }
  // visuals
  Self&& bg(Fill f) { return set([&](Style& s) { s.background = std::move(f); }); }
  Self&& border(float w) { return set([=](Style& s) { s.layout.border = Edges::all(w); }); }
  Self&& border_t(float w) { return set([=](Style& s) { s.layout.border.top = w; }); }
  Self&& border_r(float w) { return set([=](Style& s) { s.layout.border.right = w; }); }
  Self&& border_b(float w) { return set([=](Style& s) { s.layout.border.bottom = w; }); }
  Self&& border_l(float w) { return set([=](Style& s) { s.layout.border.left = w; }); }
  Self&& border_color(Hsla c) { return set([=](Style& s) { s.border_color = c; }); }
  Self&& rounded(float r) { return set([=](Style& s) { s.corner_radii = Corners::all(r); }); }
  Self&& rounded(Corners c) { return set([=](Style& s) { s.corner_radii = c; }); }
  Self&& shadow(std::vector<BoxShadow> v) { return set([&](Style& s) { s.box_shadow = std::move(v); }); }
  Self&& opacity(float o) { return set([=](Style& s) { s.opacity = o; }); }
  Self&& cursor(CursorStyle c) { return set([=](Style& s) { s.cursor = c; }); }
  Self&& cursor_pointer() { return cursor(CursorStyle::PointingHand); }
  // text (cascades to descendants)
  Self&& text_color(Hsla c) { return set([=](Style& s) { s.text.color = c; }); }
  Self&& text_size(float px_size) { return set([=](Style& s) { s.text.font_size = px_size; }); }
  Self&& font_family(std::string f) { return set([&](Style& s) { s.text.font_family = std::move(f); }); }
  Self&& font_weight(int w) { return set([=](Style& s) { s.text.font_weight = w; }); }
  Self&& italic() { return set([](Style& s) { s.text.italic = true; }); }
  Self&& line_height(float h) { return set([=](Style& s) { s.text.line_height = h; }); }
  Self&& whitespace_nowrap() { return set([](Style& s) { s.text.white_space = WhiteSpace::Nowrap; }); }
  Self&& text_ellipsis() { return set([](Style& s) { s.text.white_space = WhiteSpace::Nowrap; s.text.ellipsis = true; }); }
  Self&& text_center() { return set([](Style& s) { s.text.align = TextAlign::Center; }); }
  Self&& text_right() { return set([](Style& s) { s.text.align = TextAlign::Right; }); }

 protected:
  template <class F>
  Self&& set(F&& f) {
    f(style_);
    return std::move(static_cast<Self&>(*this));
  }
  Style style_;
};

// What hover, active and group-hover callbacks receive: the element's style,
// to change with the same builder calls (`s.bg(...)`, `s.text_color(...)`).
// These states are known only once the frame is laid out, so they change
// how an element paints (colours, borders, shadows, opacity, text colour,
// cursor), not its layout.
class StyleRefinement : public Styled<StyleRefinement> {
 public:
  explicit StyleRefinement(Style base) { style_ = std::move(base); }
};
using StyleRefineFn = std::function<void(StyleRefinement&)>;

}  // namespace platform::ui
