// tovrel/core/rich_block_kind.h — the kind of an editor block.
//
// A kind is a variant name with, for five variants, a parameter: a heading's
// level, a callout's variant, a to-do's checked state, a code block's language
// and a custom kind's name. The structure index keeps only the numeric kind tag;
// the full kind travels with the block's payload record.
//
//   RichBlockKind::heading(2).kind_tag()          → 26
//   RichBlockKind::from_kind_tag(5)               → Todo { checked: false }
//   rich_block_kind_u16_tag(RichBlockKind::custom("kanban"))  → 65535
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tovrel/core/unknown_wire.h"

namespace tovrel::core {

enum class CalloutVariant : std::uint8_t { Note, Tip, Important, Warning, Caution, Info, Success, Danger };
inline constexpr std::string_view kCalloutVariantNames[] = {"Note",    "Tip",  "Important", "Warning",
                                                            "Caution", "Info", "Success",   "Danger"};

class RichBlockKind {
 public:
  // Variant names in declaration order; `Unknown` has no JSON name.
  enum class Variant : std::uint8_t {
    Paragraph, Heading, Quote, Callout, Todo, BulletedList, NumberedList, Toggle, Code, Math, Mermaid, Html, Table,
    ColumnsGroup, Column, Image, Video, File, Attachment, Whiteboard, MindMap, Embed, Divider, Separator,
    FootnoteDefinition, Comment, RawMarkdown, Database, Custom, Unknown
  };

  RichBlockKind() = default;
  // A kind without parameter; for Heading, Callout, Todo, Code and Custom the
  // parameter takes its zero value (level 0, Note, unchecked, no language, "").
  explicit RichBlockKind(Variant v) : variant_(v) {}

  static RichBlockKind paragraph() { return RichBlockKind(Variant::Paragraph); }
  static RichBlockKind heading(std::uint8_t level);
  static RichBlockKind callout(CalloutVariant v);
  static RichBlockKind todo(bool checked);
  static RichBlockKind code(std::optional<std::string> language);
  static RichBlockKind custom(std::string name);
  static RichBlockKind unknown(UnknownWire wire);

  Variant variant() const { return variant_; }
  bool is(Variant v) const { return variant_ == v; }
  std::uint8_t level() const { return level_; }
  CalloutVariant callout_variant() const { return callout_; }
  bool checked() const { return checked_; }
  const std::optional<std::string>& language() const { return language_; }
  const std::string& custom_name() const { return text_; }
  const UnknownWire& unknown_wire() const { return unknown_; }

  // kind_tag: the signed 16-bit tag of the structure index (Custom and
  // Unknown: -1; Heading 1..5: 2, 26..29, any other level 30).
  std::int16_t kind_tag() const;
  // from_kind_tag: the inverse; parameters a tag does not carry take their
  // defaults, and a tag that names no kind gives Custom "unknown".
  static RichBlockKind from_kind_tag(std::int16_t tag);

  // Same variant and equal parameters; Unknown kinds compare their JSON text.
  friend bool operator==(const RichBlockKind& a, const RichBlockKind& b);

 private:
  Variant variant_ = Variant::Paragraph;
  std::uint8_t level_ = 0;
  CalloutVariant callout_ = CalloutVariant::Note;
  bool checked_ = false;
  std::optional<std::string> language_;
  std::string text_;  // Custom name
  UnknownWire unknown_;
};

// The 29 JSON names in declaration order ("Paragraph" … "Custom").
extern const std::string_view kRichBlockKindNames[29];
std::string_view rich_block_kind_name(RichBlockKind::Variant v);
// Index of the name among the 29 names, or none (exact, case-sensitive).
std::optional<RichBlockKind::Variant> rich_block_kind_variant_from_name(std::string_view name);

// The tag as the unsigned 16 bits that index records and rows store (-1 → 65535).
inline std::uint16_t rich_block_kind_u16_tag(const RichBlockKind& k) { return static_cast<std::uint16_t>(k.kind_tag()); }
inline RichBlockKind rich_block_kind_from_u16_tag(std::uint16_t tag) {
  return RichBlockKind::from_kind_tag(static_cast<std::int16_t>(tag));
}

}  // namespace tovrel::core
