// platform/kit/keys.h — the kit's own actions and their default bindings.
#pragma once

#include "platform/ui/app.h"
#include "platform/ui/keymap.h"

namespace platform::kit {

namespace tree_actions {
PLATFORM_UI_ACTIONS(kit_tree, SelectPrev, SelectNext, Collapse, Expand, Activate)
}
namespace dialog_actions {
PLATFORM_UI_ACTIONS(kit_dialog, Cancel, Confirm)
}

// Key contexts the kit's views declare.
inline constexpr const char* kTreeContext = "KitTree";
inline constexpr const char* kDialogContext = "KitDialog";

// Up/down/left/right/enter in trees; escape/enter in dialogs. Once per app.
void register_kit_bindings(platform::ui::App& app);

}  // namespace platform::kit
