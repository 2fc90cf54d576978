#include "tovrel/core/block_schema_registry.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "platform/base/format.h"

namespace tovrel::core {

namespace {

namespace sre = schema_registry_error;

std::string text_of(const sre::DuplicateTag& e) {
  return fmt::format("DuplicateTag {{ tag: {}, existing: \"{}\" }}", e.tag, e.existing);
}
std::string text_of(const sre::NoMigrator& e) {
  return fmt::format("NoMigrator {{ tag: {}, from: SchemaVersion {{ major: {}, minor: {} }} }}", e.tag, e.from.major,
                     e.from.minor);
}
std::string text_of(const sre::Migration& e) {
  return fmt::format("Migration {{ tag: {}, message: \"{}\" }}", e.tag, e.message);
}

}  // namespace

std::string display(const SchemaRegistryError& e) {
  return std::visit([](const auto& alternative) { return text_of(alternative); }, e);
}

bool is_transform_target_kind(const RichBlockKind& kind) {
  using V = RichBlockKind::Variant;
  switch (kind.variant()) {
    case V::Heading: return kind.level() >= 1 && kind.level() <= 3;
    case V::Paragraph: case V::Quote: case V::Callout: case V::Todo: case V::BulletedList: case V::NumberedList:
    case V::Toggle: case V::Code: case V::Math: case V::Mermaid: case V::Html: case V::Table: case V::Video:
    case V::Whiteboard: case V::Divider: case V::Separator: case V::FootnoteDefinition: case V::Comment:
    case V::RawMarkdown:
      return true;
    default:
      return false;
  }
}

BlockDescriptor::BlockDescriptor(RichBlockKind kind, std::string_view name, SchemaVersion version,
                                 std::bitset<17> capabilities)
    : kind_(std::move(kind)), name_(name), version_(version), tag_(kind_.kind_tag()), bits_(capabilities) {
  bits_[kTransformTarget] = is_transform_target_kind(kind_);
}

namespace {

std::bitset<17> bits(std::initializer_list<int> set) {
  std::bitset<17> b;
  for (int i : set) b[static_cast<std::size_t>(i)] = true;
  return b;
}

}  // namespace

std::expected<void, SchemaRegistryError> BlockSchemaRegistry::register_descriptor(BlockDescriptor d) {
  auto it = map_.find(d.kind_tag());
  if (it != map_.end()) {
    return std::unexpected(sre::DuplicateTag{d.kind_tag(), std::string(it->second.name())});
  }
  const std::int16_t tag = d.kind_tag();
  map_.emplace(tag, std::move(d));
  return {};
}

const BlockDescriptor& BlockSchemaRegistry::lookup(std::int16_t tag) const {
  auto it = map_.find(tag);
  return it == map_.end() ? fallback_ : it->second;
}

BlockSchemaRegistry BlockSchemaRegistry::builtin() {
  using V = RichBlockKind::Variant;
  const SchemaVersion v1{1, 0};
  BlockSchemaRegistry r(BlockDescriptor(RichBlockKind::custom("unknown"), "unknown", v1, bits({7, 9, 16})));
  const auto text = bits({0, 2, 3, 7, 12, 13, 14});
  const auto list = bits({0, 1, 2, 3, 7, 12, 13, 14});
  struct Row {
    RichBlockKind kind;
    std::string_view name;
    std::bitset<17> caps;
  };
  const Row rows[] = {
      {RichBlockKind::paragraph(), "paragraph", text},
      {RichBlockKind(V::Quote), "quote", list},
      {RichBlockKind::callout(CalloutVariant::Note), "callout", list},
      {RichBlockKind::todo(false), "todo", list},
      {RichBlockKind(V::BulletedList), "bulleted_list", list},
      {RichBlockKind(V::NumberedList), "numbered_list", list},
      {RichBlockKind(V::Toggle), "toggle", list},
      {RichBlockKind::code(std::nullopt), "code", bits({0, 3, 7, 9, 10, 12, 13, 14})},
      {RichBlockKind(V::Math), "math", bits({7, 9, 11, 12, 13})},
      {RichBlockKind(V::Mermaid), "mermaid", bits({0, 3, 7, 9, 11, 12, 13})},
      {RichBlockKind(V::Html), "html", bits({0, 3, 7, 9, 13, 14})},
      {RichBlockKind(V::Table), "table", bits({7, 8, 9, 10, 12, 13})},
      {RichBlockKind(V::ColumnsGroup), "columns_group", bits({1, 7, 9, 12, 13})},
      {RichBlockKind(V::Column), "column", bits({1, 12, 13})},
      {RichBlockKind(V::Image), "image", bits({4, 5, 6, 7, 9, 11, 12, 13})},
      {RichBlockKind(V::Video), "video", bits({4, 5, 6, 7, 9, 11, 12, 13})},
      {RichBlockKind(V::File), "file", bits({7, 9, 11, 12, 13})},
      {RichBlockKind(V::Attachment), "attachment", bits({7, 9, 11, 12, 13})},
      {RichBlockKind(V::Whiteboard), "whiteboard", bits({5, 7, 8, 9, 11, 12, 13})},
      {RichBlockKind(V::MindMap), "mindmap", bits({5, 7, 8, 9, 11, 12, 13})},
      {RichBlockKind(V::Embed), "embed", bits({5, 7, 9, 11, 12, 13})},
      {RichBlockKind(V::Divider), "divider", bits({7, 12, 13})},
      {RichBlockKind(V::Separator), "separator", bits({7, 12, 13})},
      {RichBlockKind(V::Database), "database", bits({7, 8, 9, 10, 11})},
      {RichBlockKind(V::FootnoteDefinition), "footnote_definition", text},
      {RichBlockKind(V::Comment), "comment", text},
      {RichBlockKind(V::RawMarkdown), "raw_markdown", bits({0, 3, 7, 12, 13, 14})},
      {RichBlockKind::custom(""), "custom", bits({7, 9, 16})},
  };
  auto must = [](std::expected<void, SchemaRegistryError> res) {
    if (!res) {
      std::fprintf(stderr, "builtin descriptors must not conflict: %s\n", display(res.error()).c_str());
      std::abort();
    }
  };
  for (const Row& row : rows) must(r.register_descriptor(BlockDescriptor(row.kind, row.name, v1, row.caps)));
  for (std::uint8_t level = 1; level <= 6; ++level)
    must(r.register_descriptor(BlockDescriptor(RichBlockKind::heading(level), "heading", v1, text)));
  return r;
}

const BlockSchemaRegistry& BlockSchemaRegistry::global() {
  static const BlockSchemaRegistry registry = builtin();
  return registry;
}

const BlockDescriptor& BlockSchemaRegistry::descriptor(const RichBlockKind& kind) {
  return global().lookup(kind.kind_tag());
}

}  // namespace tovrel::core
