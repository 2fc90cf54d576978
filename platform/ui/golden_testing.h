// platform/ui/golden_testing.h — comparing a window's picture with a golden
// PNG picture committed beside the tests (platform_ui_testing).
#pragma once

#include <filesystem>
#include <string>

#include "platform/ui/window.h"

namespace platform::ui {

// Golden pictures: compares with a tolerance (per channel ≤ `channel_delta`,
// at most `max_fraction` of the pixels differing). With UPDATE_GOLDENS=1 in
// the environment the golden is (re)written instead. On a mismatch the
// actual picture and a diff land in ./golden-failures/.
struct GoldenResult {
  bool ok = false;
  std::string message;
};
GoldenResult check_golden(const Window::Picture& picture, const std::filesystem::path& golden, int channel_delta = 2,
                          double max_fraction = 0.001);
bool save_png(const Window::Picture& picture, const std::filesystem::path& path);

}  // namespace platform::ui
