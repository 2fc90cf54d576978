// platform/kit/controls.h — buttons, labels, dividers, tooltips and the
// app-drawn title bar.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/kit/component.h"
#include "platform/ui/div.h"
#include "platform/ui/input.h"

namespace platform::kit {

using platform::ui::ElementId;
using platform::ui::element_id;

enum class ButtonVariant : unsigned char { Primary, Secondary, Ghost, Danger };
enum class ButtonSize : unsigned char { XSmall, Small, Medium, Large };

// Heights: XSmall 20, Small 26, Medium 32, Large 40 px; an icon-only button
// is square, its icon 12, 14, 16 or 18 px.
class Button : public Component {
 public:
  using ClickFn = std::function<void(const platform::ui::MouseUpEvent&, Window&, App&)>;
  explicit Button(ElementId id) : id_(std::move(id)) {}
  Button&& label(std::string text) { return set([&] { label_ = std::move(text); }); }
  Button&& icon(std::string path) { return set([&] { icon_ = std::move(path); }); }
  Button&& primary() { return set([&] { variant_ = ButtonVariant::Primary; }); }
  Button&& ghost() { return set([&] { variant_ = ButtonVariant::Ghost; }); }
  Button&& danger() { return set([&] { variant_ = ButtonVariant::Danger; }); }
  Button&& xs() { return set([&] { size_ = ButtonSize::XSmall; }); }
  Button&& small() { return set([&] { size_ = ButtonSize::Small; }); }
  Button&& large() { return set([&] { size_ = ButtonSize::Large; }); }
  Button&& selected(bool on = true) { return set([&] { selected_ = on; }); }
  Button&& disabled(bool on = true) { return set([&] { disabled_ = on; }); }
  Button&& tooltip(std::string text) { return set([&] { tooltip_ = std::move(text); }); }
  Button&& full_width() { return set([&] { full_width_ = true; }); }
  Button&& on_click(ClickFn fn) { return set([&] { on_click_ = std::move(fn); }); }

 protected:
  AnyElement build(Window& window, App& app) override;

 private:
  template <class F>
  Button&& set(F&& f) {
    f();
    return std::move(*this);
  }
  ElementId id_;
  std::string label_;
  std::optional<std::string> icon_, tooltip_;
  ButtonVariant variant_ = ButtonVariant::Secondary;
  ButtonSize size_ = ButtonSize::Medium;
  bool selected_ = false, disabled_ = false, full_width_ = false;
  ClickFn on_click_;
};
inline Button button(ElementId id) { return Button(std::move(id)); }

// One line of text in the theme's foreground (or muted) colour.
class Label : public Component {
 public:
  explicit Label(std::string text) : text_(std::move(text)) {}
  Label&& muted() { return set([&] { muted_ = true; }); }
  Label&& text_size(float px) { return set([&] { size_ = px; }); }
  Label&& weight(int w) { return set([&] { weight_ = w; }); }
  // Cut with "…" at its width instead of wrapping.
  Label&& ellipsis() { return set([&] { ellipsis_ = true; }); }

 protected:
  AnyElement build(Window& window, App& app) override;

 private:
  template <class F>
  Label&& set(F&& f) {
    f();
    return std::move(*this);
  }
  std::string text_;
  bool muted_ = false, ellipsis_ = false;
  std::optional<float> size_;
  std::optional<int> weight_;
};
inline Label label(std::string text) { return Label(std::move(text)); }

// A 1 px line in the border colour, across its parent (or down, vertical).
class Divider : public Component {
 public:
  Divider&& vertical() {
    vertical_ = true;
    return std::move(*this);
  }

 protected:
  AnyElement build(Window& window, App& app) override;

 private:
  bool vertical_ = false;
};
inline Divider divider() { return Divider{}; }

// The small floating box tooltips show; pass it to `Div::tooltip`.
AnyElement tooltip_view(App& app, std::string text);
// A Div::tooltip callback showing `text`.
std::function<AnyElement(Window&, App&)> tooltip_text(std::string text);

// The app-drawn title bar: an optional leading element, the title, and the
// minimise / maximise / close controls; dragging it moves the window, a
// double click maximises or restores.
class TitleBar : public Component {
 public:
  explicit TitleBar(std::string title) : title_(std::move(title)) {}
  TitleBar&& leading(AnyElement e) {
    leading_ = std::move(e);
    return std::move(*this);
  }
  TitleBar&& without_controls() {
    controls_ = false;
    return std::move(*this);
  }

 protected:
  AnyElement build(Window& window, App& app) override;

 private:
  std::string title_;
  AnyElement leading_;
  bool controls_ = true;
};
inline TitleBar title_bar(std::string title) { return TitleBar(std::move(title)); }
inline constexpr float kTitleBarHeight = 34;

}  // namespace platform::kit
