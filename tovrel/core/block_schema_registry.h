// tovrel/core/block_schema_registry.h — one descriptor per block kind.
//
// The registry is built once per process and read without locks. A kind is
// looked up by its kind tag; a tag without descriptor answers the fallback.
//
//   const BlockDescriptor& d = BlockSchemaRegistry::descriptor(RichBlockKind::heading(3));
//   d.transform_target()   → true   (levels 4 to 6 are no transform targets)
#pragma once

#include <bitset>
#include <expected>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "tovrel/core/rich_block_kind.h"
#include "tovrel/core/versioned_envelope.h"

namespace tovrel::core {

// SchemaRegistryError: the error of registering descriptors. Only
// DuplicateTag arises; the other two belong to payload migration, which no
// built-in descriptor provides.
namespace schema_registry_error {
struct DuplicateTag {
  std::int16_t tag = 0;
  std::string existing;  // the name of the descriptor holding the tag
};
struct NoMigrator {
  std::int16_t tag = 0;
  SchemaVersion from;
};
struct Migration {
  std::int16_t tag = 0;
  std::string message;
};
}  // namespace schema_registry_error
using SchemaRegistryError = std::variant<schema_registry_error::DuplicateTag, schema_registry_error::NoMigrator,
                                         schema_registry_error::Migration>;
// Its text is its debug form: DuplicateTag { tag: 1, existing: "paragraph" }.
std::string display(const SchemaRegistryError& e);

class BlockDescriptor {
 public:
  static constexpr int kAcceptsTextInput = 0;
  static constexpr int kRichText = 2;
  static constexpr int kTransformTarget = 15;

  // new: copies the kind, computes the tag and bit 15 from the kind, takes the
  // other sixteen bits from `capabilities`.
  BlockDescriptor(RichBlockKind kind, std::string_view name, SchemaVersion version, std::bitset<17> capabilities);

  const RichBlockKind& kind() const { return kind_; }
  std::string_view name() const { return name_; }
  SchemaVersion schema_version() const { return version_; }
  std::int16_t kind_tag() const { return tag_; }
  const std::bitset<17>& capabilities() const { return bits_; }
  bool has_migrator() const { return false; }

  bool accepts_text_input() const { return bits_[kAcceptsTextInput]; }
  bool rich_text() const { return bits_[kRichText]; }
  bool transform_target() const { return bits_[kTransformTarget]; }

 private:
  RichBlockKind kind_;
  std::string_view name_;
  SchemaVersion version_;
  std::int16_t tag_ = 0;
  std::bitset<17> bits_;
};

// Whether a kind may be the target of the block-transform check.
bool is_transform_target_kind(const RichBlockKind& kind);

class BlockSchemaRegistry {
 public:
  // builtin: the fallback and the 34 built-in descriptors. A duplicate tag in
  // the table stops the program ("builtin descriptors must not conflict").
  static BlockSchemaRegistry builtin();
  // The process-wide registry, built on first use.
  static const BlockSchemaRegistry& global();
  // The descriptor of the kind's tag in the global registry, or the fallback.
  static const BlockDescriptor& descriptor(const RichBlockKind& kind);

  // register_descriptor: inserts under the descriptor's tag; a tag already held
  // fails with DuplicateTag naming the descriptor already there.
  [[nodiscard]] std::expected<void, SchemaRegistryError> register_descriptor(BlockDescriptor d);
  const BlockDescriptor& lookup(std::int16_t tag) const;
  const BlockDescriptor& fallback() const { return fallback_; }
  std::size_t size() const { return map_.size(); }

 private:
  explicit BlockSchemaRegistry(BlockDescriptor fallback) : fallback_(std::move(fallback)) {}
  BlockDescriptor fallback_;
  std::unordered_map<std::int16_t, BlockDescriptor> map_;
};

}  // namespace tovrel::core
