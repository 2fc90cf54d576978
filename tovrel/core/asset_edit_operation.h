// tovrel/core/asset_edit_operation.h — the asset family of edit operations.
//
//   {"Asset":{"Detach":{"block_id":7,"asset":{"asset_id":1,…,"checksum":null,"state":"Ready"}}}}
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tovrel::core {

enum class AssetState : std::uint8_t { LocalPending, Uploading, Ready, Failed, Deleted };
inline constexpr std::string_view kAssetStateNames[] = {"LocalPending", "Uploading", "Ready", "Failed", "Deleted"};

struct AssetSnapshot {
  std::uint64_t asset_id = 0;
  std::string file_name;
  std::string media_type;
  std::uint64_t size_bytes = 0;
  std::string source;
  std::optional<std::string> checksum;
  AssetState state = AssetState::LocalPending;
  friend bool operator==(const AssetSnapshot&, const AssetSnapshot&) = default;
};

namespace asset_op {

struct Attach {
  std::uint64_t block_id = 0;
  AssetSnapshot asset;
  friend bool operator==(const Attach&, const Attach&) = default;
};
struct Detach {
  std::uint64_t block_id = 0;
  AssetSnapshot asset;
  friend bool operator==(const Detach&, const Detach&) = default;
};
struct Update {
  std::uint64_t block_id = 0;
  AssetSnapshot before, after;
  friend bool operator==(const Update&, const Update&) = default;
};

}  // namespace asset_op

struct AssetEditOperation {
  using Attach = asset_op::Attach;
  using Detach = asset_op::Detach;
  using Update = asset_op::Update;
  std::variant<Attach, Detach, Update> value;
  friend bool operator==(const AssetEditOperation&, const AssetEditOperation&) = default;
};

}  // namespace tovrel::core
