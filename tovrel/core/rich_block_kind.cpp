#include "tovrel/core/rich_block_kind.h"

#include <array>
#include <utility>

namespace tovrel::core {

const std::string_view kRichBlockKindNames[29] = {
    "Paragraph",  "Heading",     "Quote",      "Callout",  "Todo",     "BulletedList", "NumberedList", "Toggle",
    "Code",       "Math",        "Mermaid",    "Html",     "Table",    "ColumnsGroup", "Column",       "Image",
    "Video",      "File",        "Attachment", "Whiteboard", "MindMap", "Embed",       "Divider",      "Separator",
    "FootnoteDefinition", "Comment", "RawMarkdown", "Database", "Custom"};

std::string_view rich_block_kind_name(RichBlockKind::Variant v) {
  const auto i = static_cast<std::size_t>(v);
  return i < 29 ? kRichBlockKindNames[i] : std::string_view("Unknown");
}

std::optional<RichBlockKind::Variant> rich_block_kind_variant_from_name(std::string_view name) {
  for (std::size_t i = 0; i < 29; ++i)
    if (kRichBlockKindNames[i] == name) return static_cast<RichBlockKind::Variant>(i);
  return std::nullopt;
}

RichBlockKind RichBlockKind::heading(std::uint8_t level) {
  RichBlockKind k(Variant::Heading);
  k.level_ = level;
  return k;
}
RichBlockKind RichBlockKind::callout(CalloutVariant v) {
  RichBlockKind k(Variant::Callout);
  k.callout_ = v;
  return k;
}
RichBlockKind RichBlockKind::todo(bool checked) {
  RichBlockKind k(Variant::Todo);
  k.checked_ = checked;
  return k;
}
RichBlockKind RichBlockKind::code(std::optional<std::string> language) {
  RichBlockKind k(Variant::Code);
  k.language_ = std::move(language);
  return k;
}
RichBlockKind RichBlockKind::custom(std::string name) {
  RichBlockKind k(Variant::Custom);
  k.text_ = std::move(name);
  return k;
}
RichBlockKind RichBlockKind::unknown(UnknownWire wire) {
  RichBlockKind k(Variant::Unknown);
  k.unknown_ = std::move(wire);
  return k;
}

namespace {
// Tags by variant, declaration order; Heading is resolved by level.
constexpr std::array<std::int16_t, 30> kTags = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 31, 32,
                                                14, 33, 15, 21, 16, 17, 18, 19, 22, 23, 24, 25, 20, -1, -1};
}  // namespace

std::int16_t RichBlockKind::kind_tag() const {
  if (variant_ == Variant::Heading) {
    switch (level_) {
      case 1: return 2;
      case 2: return 26;
      case 3: return 27;
      case 4: return 28;
      case 5: return 29;
      default: return 30;
    }
  }
  return kTags[static_cast<std::size_t>(variant_)];
}

RichBlockKind RichBlockKind::from_kind_tag(std::int16_t tag) {
  switch (tag) {
    case 2: return heading(1);
    case 26: return heading(2);
    case 27: return heading(3);
    case 28: return heading(4);
    case 29: return heading(5);
    case 30: return heading(6);
    case 4: return callout(CalloutVariant::Note);
    case 5: return todo(false);
    case 9: return code(std::nullopt);
    default: break;
  }
  if (tag >= 1 && tag <= 33) {
    for (std::size_t i = 0; i < 28; ++i)
      if (kTags[i] == tag) return RichBlockKind(static_cast<Variant>(i));
  }
  return custom("unknown");
}

bool operator==(const RichBlockKind& a, const RichBlockKind& b) {
  if (a.variant_ != b.variant_) return false;
  using V = RichBlockKind::Variant;
  switch (a.variant_) {
    case V::Heading: return a.level_ == b.level_;
    case V::Callout: return a.callout_ == b.callout_;
    case V::Todo: return a.checked_ == b.checked_;
    case V::Code: return a.language_ == b.language_;
    case V::Custom: return a.text_ == b.text_;
    case V::Unknown: return a.unknown_ == b.unknown_;
    default: return true;
  }
}

}  // namespace tovrel::core
