#include "platform/kit/keys.h"

namespace platform::kit {

namespace {
struct KitBindingsRegistered {};
}  // namespace

void register_kit_bindings(platform::ui::App& app) {
  using platform::ui::KeyBinding;
  if (app.has_global<KitBindingsRegistered>()) return;
  app.set_global(KitBindingsRegistered{});
  std::vector<KeyBinding> b;
  b.push_back(KeyBinding::make<tree_actions::SelectPrev>("up", kTreeContext));
  b.push_back(KeyBinding::make<tree_actions::SelectNext>("down", kTreeContext));
  b.push_back(KeyBinding::make<tree_actions::Collapse>("left", kTreeContext));
  b.push_back(KeyBinding::make<tree_actions::Expand>("right", kTreeContext));
  b.push_back(KeyBinding::make<tree_actions::Activate>("enter", kTreeContext));
  b.push_back(KeyBinding::make<dialog_actions::Cancel>("escape", kDialogContext));
  b.push_back(KeyBinding::make<dialog_actions::Confirm>("enter", kDialogContext));
  platform::ui::bind_keys(app, std::move(b));
}

}  // namespace platform::kit
