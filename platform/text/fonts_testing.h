// platform/text/fonts_testing.h — the font collection of the text tests: only the
// Debian font folders listed in testdata/fonts.conf (test code only).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/text/font_collection.h"

namespace platform::text::testing {

inline std::string testdata_dir() { return PLATFORM_TEXT_TESTDATA_DIR; }

inline std::shared_ptr<FontCollection> test_fonts() {
  static std::shared_ptr<FontCollection> fonts = [] {
    auto created = FontCollection::create(FontCollectionOptions{testdata_dir() + "/fonts.conf"});
    if (!created) {
      ADD_FAILURE() << display(created.error());
      return std::shared_ptr<FontCollection>();
    }
    return *created;
  }();
  return fonts;
}

}  // namespace platform::text::testing
