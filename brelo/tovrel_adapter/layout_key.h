// brelo/tovrel_adapter/layout_key.h — the layout identity of stored heights and pages.
//
//   render_layout_key({.w = 3, .x = 800, .c = 2, .a = 0, .s = 1, .f = 5, .t = 7, .z = 1})
//     → "w3-x800-c2-a0-s1-f5-t7-z1"
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brelo::tovrel_adapter {

struct LayoutKey {
  std::uint16_t w = 0;  // width bucket
  std::uint32_t x = 0;
  std::uint64_t c = 0;
  std::uint64_t a = 0;
  std::uint64_t s = 0;
  std::uint64_t f = 0;
  std::uint64_t t = 0;
  std::uint32_t z = 0;
  friend bool operator==(const LayoutKey&, const LayoutKey&) = default;
};

std::string render_layout_key(const LayoutKey& key);

// The key a record's heights belong to: `c` replaced by the record's layout
// version when that is not 0.
inline LayoutKey effective_layout_key(LayoutKey key, std::uint64_t layout_version) {
  if (layout_version != 0) key.c = layout_version;
  return key;
}

struct StoredPage {
  std::uint64_t first_block_id = 0;
  std::uint64_t last_block_id = 0;
  std::size_t page_index = 0;
  std::size_t block_start_index = 0;
  std::size_t block_count = 0;
  double height = 0.0;
  double max_error_hint = 0.0;
  float measured_ratio = 0.0f;
  std::uint8_t confidence = 0;  // level 0..3; stored as 3 - level
  bool dirty = false;
  friend bool operator==(const StoredPage&, const StoredPage&) = default;
};

struct StoredPageLayout {
  std::uint64_t visible_index_version = 0;
  std::uint64_t structure_version = 0;
  std::string layout_key_hash;
  std::uint64_t page_policy_version = 0;
  std::vector<StoredPage> pages;
  friend bool operator==(const StoredPageLayout&, const StoredPageLayout&) = default;
};

}  // namespace brelo::tovrel_adapter
