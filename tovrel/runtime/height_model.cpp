#include "tovrel/runtime/height_model.h"

#include <cmath>

#include "tovrel/runtime/text_scan.h"

namespace tovrel::runtime {

using core::RichBlockKind;
using V = RichBlockKind::Variant;

namespace {
HeightModel text(double min_h, double line, double pad, double cw) {
  return {HeightModel::Kind::Text, min_h, line, pad, cw, 0.0, 0.0};
}
HeightModel preset(HeightModel::Kind k, double h = 0.0) { return {k, 0, 0, 0, 0, 0, h}; }
}  // namespace

double heading_line_height(std::uint8_t level) {
  if (level == 1) return 39.0;
  if (level == 2) return static_cast<double>(31.2f);
  return 26.0;
}

HeightModel block_height_model(const RichBlockKind& kind) {
  switch (kind.variant()) {
    case V::Paragraph: case V::Quote: case V::Todo: case V::BulletedList: case V::NumberedList: case V::Toggle:
    case V::Comment:
      return text(40.0, 24.0, 16.0, 9.0);
    case V::Callout: return text(56.0, 24.0, 36.0, 9.0);
    case V::Code: return text(101.0, 24.0, 8.0, 8.0);
    case V::Math: return text(32.0, 24.0, 8.0, 10.0);
    case V::FootnoteDefinition: return text(40.0, 20.0, 16.0, 8.0);
    case V::RawMarkdown: return text(32.0, 24.0, 36.0, 9.0);
    case V::Heading: {
      struct Row { double above, below, cw; };
      static constexpr Row rows[] = {{28, 8, 16}, {28, 8, 14}, {24, 8, 12}, {20, 8, 11}, {6, 3, 12}, {4, 3, 12}};
      const std::uint8_t l = kind.level();
      const Row r = l >= 1 && l <= 6 ? rows[l - 1] : Row{4, 4, 12};
      const double line = heading_line_height(l);
      return text(line + r.above + r.below, line, r.above + r.below, r.cw);
    }
    case V::Html: return {HeightModel::Kind::BoundedText, 40.0, 24.0, 16.0, 9.0, 640.0, 0.0};
    case V::Column: return preset(HeightModel::Kind::Fixed, 0.0);
    case V::File: return preset(HeightModel::Kind::Fixed, 56.0);
    case V::Attachment: return preset(HeightModel::Kind::Fixed, 64.0);
    case V::Divider: case V::Separator: return preset(HeightModel::Kind::Fixed, 13.0);
    case V::Mermaid: return preset(HeightModel::Kind::Media, 232.0);
    case V::ColumnsGroup: return preset(HeightModel::Kind::Media, 96.0);
    case V::Video: return preset(HeightModel::Kind::Media, 498.0);
    case V::Whiteboard: return preset(HeightModel::Kind::Media, 480.0);
    case V::MindMap: return preset(HeightModel::Kind::Media, 360.0);
    case V::Embed: return preset(HeightModel::Kind::Media, 160.0);
    case V::Table: return preset(HeightModel::Kind::Table);
    case V::Image: return preset(HeightModel::Kind::Image);
    case V::Database: return preset(HeightModel::Kind::Database);
    default: return preset(HeightModel::Kind::Media, 96.0);
  }
}

double default_height(const HeightModel& m) {
  switch (m.kind) {
    case HeightModel::Kind::Text: case HeightModel::Kind::BoundedText: return m.min_height;
    case HeightModel::Kind::Fixed: case HeightModel::Kind::Media: return m.height;
    case HeightModel::Kind::Table: return 138.0;
    case HeightModel::Kind::Image: return 260.0;
    case HeightModel::Kind::Database: return 360.0;
  }
  return 0.0;
}

std::uint64_t estimate_wrapped_lines(std::string_view text, double width, double char_width) {
  double q = std::floor(width / std::max(char_width, 1.0));
  if (std::isnan(q) || q < 1.0) q = 1.0;
  const std::uint64_t columns = q >= 18446744073709551615.0 ? UINT64_MAX : static_cast<std::uint64_t>(q);
  std::uint64_t total = 0;
  std::size_t piece_start = 0;
  while (true) {
    const std::size_t nl = text.find('\n', piece_start);
    const std::string_view piece = text.substr(piece_start, nl == std::string_view::npos ? nl : nl - piece_start);
    std::uint64_t units = 1;
    if (!piece.empty()) {
      double sum = 0.0;
      for_each_char(piece, [&](char32_t c) { sum += is_wide_char(c) ? 1.0 : c < 0x80 ? 0.56 : 0.8; });
      units = std::max<std::uint64_t>(static_cast<std::uint64_t>(std::ceil(sum)), 1);
    }
    total += std::max<std::uint64_t>((units + columns - 1) / columns, 1);
    if (nl == std::string_view::npos) break;
    piece_start = nl + 1;
  }
  return std::max<std::uint64_t>(total, 1);
}

double estimate_block_height(const RichBlockKind& kind, const core::BlockPayload& payload, double width) {
  if (kind.is(V::Video)) {
    double ratio = 16.0 / 9.0;
    if (const auto* v = payload.get_if<core::VideoPayload>()) {
      if (v->intrinsic_width && v->intrinsic_height && *v->intrinsic_width != 0 && *v->intrinsic_height != 0) {
        ratio = static_cast<double>(*v->intrinsic_width) / static_cast<double>(*v->intrinsic_height);
      }
    }
    const double w = std::isnan(width) ? 1.0 : std::max(width, 1.0);
    return w / ratio + 48.0;
  }
  const HeightModel m = block_height_model(kind);
  switch (m.kind) {
    case HeightModel::Kind::Text:
    case HeightModel::Kind::BoundedText: {
      const auto lines = static_cast<double>(estimate_wrapped_lines(payload.plain_text(), width, m.char_width));
      if (kind.is(V::Code)) return std::max(24.0 * lines + 69.0, 93.0) + 8.0;
      double h = m.vertical_padding + m.line_height * lines;
      h = std::isnan(h) ? m.min_height : std::max(m.min_height, h);
      if (m.kind == HeightModel::Kind::BoundedText) {
        h = std::isnan(h) ? m.max_height : std::min(m.max_height, h);
        h = std::max(m.min_height, h);
      }
      return h;
    }
    case HeightModel::Kind::Fixed: case HeightModel::Kind::Media: return m.height;
    case HeightModel::Kind::Table:
      if (const auto* t = payload.get_if<core::TablePayload>()) {
        return 36.0 * static_cast<double>(std::max<std::size_t>(t->rows.size(), 1)) + 16.0 + 14.0;
      }
      return 138.0;
    case HeightModel::Kind::Image: return 260.0;
    case HeightModel::Kind::Database: return 360.0;
  }
  return 0.0;
}

double estimate_width_for(const RichBlockKind& kind) { return kind.is(V::Table) ? 1200.0 : 800.0; }

NewBlock new_block_record(std::uint64_t id, RichBlockKind kind, core::BlockPayload payload) {
  NewBlock b;
  b.id = id;
  b.block_id_text = std::to_string(id);
  b.estimated_height = estimate_block_height(kind, payload, estimate_width_for(kind));
  b.kind = std::move(kind);
  b.payload = std::move(payload);
  return b;
}

void push_new_block(NewBlockBatch& batch, NewBlock record) {
  batch.ids.push_back(record.id);
  batch.records.push_back(std::move(record));
}

}  // namespace tovrel::runtime
