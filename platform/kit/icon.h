// platform/kit/icon.h — icons by asset path ("icons/folder.svg"), drawn as
// one-colour masks in the text colour (or a colour given).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/kit/component.h"
#include "platform/ui/color.h"
#include "platform/ui/image.h"

namespace platform::kit {

// A global: SVG files by asset path. The kit's own icons are built in;
// applications add theirs (or replace the kit's) at launch.
class IconAssets {
 public:
  void add(std::string path, std::string svg);
  // The file, the built-in icon of that path, or null.
  std::shared_ptr<const platform::ui::SvgSource> find(std::string_view path) const;

 private:
  std::map<std::string, std::shared_ptr<const platform::ui::SvgSource>, std::less<>> files_;
};

// The paths of the built-in icons.
std::vector<std::string> builtin_icon_paths();

class Icon : public Component {
 public:
  explicit Icon(std::string path) : path_(std::move(path)) {}
  Icon&& size(float px) {
    size_ = px;
    return std::move(*this);
  }
  Icon&& color(platform::ui::Hsla c) {
    color_ = c;
    return std::move(*this);
  }

 protected:
  AnyElement build(Window& window, App& app) override;

 private:
  std::string path_;
  float size_ = 16;
  std::optional<platform::ui::Hsla> color_;
};
inline Icon icon(std::string path) { return Icon(std::move(path)); }

}  // namespace platform::kit
