#include "platform/kit/icon.h"

#include <array>
#include <utility>

#include "platform/ui/elements.h"

namespace platform::kit {

namespace {

// 24×24 stroked outlines.
std::string outline(std::string_view body) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\" fill=\"none\" "
         "stroke=\"black\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">" +
         std::string(body) + "</svg>";
}

const std::array<std::pair<std::string_view, std::string_view>, 17> kBuiltin = {{
    {"icons/chevron-right.svg", "<path d=\"m9 18 6-6-6-6\"/>"},
    {"icons/chevron-down.svg", "<path d=\"m6 9 6 6 6-6\"/>"},
    {"icons/close.svg", "<path d=\"M18 6 6 18\"/><path d=\"m6 6 12 12\"/>"},
    {"icons/minus.svg", "<path d=\"M5 12h14\"/>"},
    {"icons/maximize.svg", "<rect x=\"4\" y=\"4\" width=\"16\" height=\"16\" rx=\"2\"/>"},
    {"icons/folder.svg",
     "<path d=\"M20 20a2 2 0 0 0 2-2V8a2 2 0 0 0-2-2h-7.9a2 2 0 0 1-1.69-.9L9.6 3.9A2 2 0 0 0 7.93 3H4a2 2 0 0 0-2 "
     "2v13a2 2 0 0 0 2 2Z\"/>"},
    {"icons/folder-open.svg",
     "<path d=\"m6 14 1.5-2.9A2 2 0 0 1 9.24 10H20a2 2 0 0 1 1.94 2.5l-1.54 6a2 2 0 0 1-1.95 1.5H4a2 2 0 0 "
     "1-2-2V5a2 2 0 0 1 2-2h3.9a2 2 0 0 1 1.69.9l.81 1.2a2 2 0 0 0 1.67.9H18a2 2 0 0 1 2 2v2\"/>"},
    {"icons/file.svg",
     "<path d=\"M15 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V7Z\"/><path d=\"M14 2v4a2 2 0 0 0 2 2h4\"/>"},
    {"icons/panel-left-open.svg",
     "<rect width=\"18\" height=\"18\" x=\"3\" y=\"3\" rx=\"2\"/><path d=\"M9 3v18\"/><path d=\"m14 9 3 3-3 3\"/>"},
    {"icons/panel-left-close.svg",
     "<rect width=\"18\" height=\"18\" x=\"3\" y=\"3\" rx=\"2\"/><path d=\"M9 3v18\"/><path d=\"m16 15-3-3 3-3\"/>"},
    {"icons/panel-right-close.svg",
     "<rect width=\"18\" height=\"18\" x=\"3\" y=\"3\" rx=\"2\"/><path d=\"M15 3v18\"/><path d=\"m8 9 3 3-3 3\"/>"},
    {"icons/panel-bottom.svg", "<rect width=\"18\" height=\"18\" x=\"3\" y=\"3\" rx=\"2\"/><path d=\"M3 15h18\"/>"},
    {"icons/info.svg", "<circle cx=\"12\" cy=\"12\" r=\"10\"/><path d=\"M12 16v-4\"/><path d=\"M12 8h.01\"/>"},
    {"icons/circle-check.svg", "<circle cx=\"12\" cy=\"12\" r=\"10\"/><path d=\"m9 12 2 2 4-4\"/>"},
    {"icons/circle-x.svg", "<circle cx=\"12\" cy=\"12\" r=\"10\"/><path d=\"m15 9-6 6\"/><path d=\"m9 9 6 6\"/>"},
    {"icons/triangle-alert.svg",
     "<path d=\"m21.73 18-8-14a2 2 0 0 0-3.48 0l-8 14A2 2 0 0 0 4 21h16a2 2 0 0 0 1.73-3\"/><path d=\"M12 9v4\"/>"
     "<path d=\"M12 17h.01\"/>"},
    {"icons/search.svg", "<circle cx=\"11\" cy=\"11\" r=\"8\"/><path d=\"m21 21-4.3-4.3\"/>"},
}};

std::shared_ptr<const platform::ui::SvgSource> builtin(std::string_view path) {
  static const auto* table = [] {
    auto* m = new std::map<std::string, std::shared_ptr<const platform::ui::SvgSource>, std::less<>>();
    for (const auto& [p, body] : kBuiltin) {
      m->emplace(std::string(p),
                 std::make_shared<const platform::ui::SvgSource>(platform::ui::SvgSource{std::string(p), outline(body)}));
    }
    return m;
  }();
  auto it = table->find(path);
  return it == table->end() ? nullptr : it->second;
}

}  // namespace

std::vector<std::string> builtin_icon_paths() {
  std::vector<std::string> out;
  for (const auto& [p, _] : kBuiltin) out.emplace_back(p);
  return out;
}

void IconAssets::add(std::string path, std::string svg) {
  auto src = std::make_shared<const platform::ui::SvgSource>(platform::ui::SvgSource{path, std::move(svg)});
  files_.insert_or_assign(std::move(path), std::move(src));
}

std::shared_ptr<const platform::ui::SvgSource> IconAssets::find(std::string_view path) const {
  if (auto it = files_.find(path); it != files_.end()) return it->second;
  return builtin(path);
}

AnyElement Icon::build(Window&, App& app) {
  using namespace platform::ui;
  std::shared_ptr<const SvgSource> src;
  if (const IconAssets* assets = app.try_global<IconAssets>()) {
    src = assets->find(path_);
  } else {
    src = builtin(path_);
  }
  // A missing icon keeps its place so layouts do not jump.
  if (!src) return AnyElement(div().w(px(size_)).h(px(size_)).flex_shrink_0());
  Svg s = svg(std::move(src)).w(px(size_)).h(px(size_)).flex_shrink_0();
  if (color_) std::move(s).text_color(*color_);
  return AnyElement(std::move(s));
}

}  // namespace platform::kit
