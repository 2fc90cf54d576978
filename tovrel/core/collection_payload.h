// tovrel/core/collection_payload.h — the schema of a collection (database) block.
//
// The payload holds the collection's title, properties, views and active
// view; its records live outside the payload and change only through
// collection edit operations.
//
//   {"collection_id":7,"title":"","schema_version":1,"properties":[],"views":[]}
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovrel/core/inline_span.h"

namespace tovrel::core {

enum class CollectionPropertyKind : std::uint8_t {
  Title, Text, Number, Checkbox, Select, MultiSelect, Date, Url, Email, Phone, CreatedTime, UpdatedTime
};
inline constexpr std::string_view kCollectionPropertyKindNames[] = {
    "Title", "Text", "Number", "Checkbox", "Select", "MultiSelect", "Date", "Url", "Email", "Phone", "CreatedTime",
    "UpdatedTime"};

enum class CollectionViewLayout : std::uint8_t { Table, List, Board, Gallery, Calendar, Timeline };
inline constexpr std::string_view kCollectionViewLayoutNames[] = {"Table",    "List",    "Board",
                                                                  "Gallery",  "Calendar", "Timeline"};

struct CollectionPropertyPayload {
  std::uint64_t property_id = 0;
  std::string name;
  CollectionPropertyKind kind = CollectionPropertyKind::Title;
  bool required = false;
  friend bool operator==(const CollectionPropertyPayload&, const CollectionPropertyPayload&) = default;
};

struct CollectionViewPayload {
  std::uint64_t view_id = 0;
  std::string name;
  CollectionViewLayout layout = CollectionViewLayout::Table;
  friend bool operator==(const CollectionViewPayload&, const CollectionViewPayload&) = default;
};

struct CollectionPayload {
  std::uint64_t collection_id = 0;
  RichTextContent title;
  std::uint32_t schema_version = 1;
  std::vector<CollectionPropertyPayload> properties;
  std::vector<CollectionViewPayload> views;
  std::optional<std::uint64_t> active_view_id;
  friend bool operator==(const CollectionPayload&, const CollectionPayload&) = default;
};

}  // namespace tovrel::core
