// tovrel/core/model_generator_testing.cpp — the random model values of tovrel_core_testing.
#include "tovrel/core/model_generator_testing.h"

namespace tovrel::core::testing {

std::uint64_t ModelGenerator::u64() {
  switch (below(4)) {
    case 0: return below(10);
    case 1: return UINT64_MAX - below(3);
    default: return rng_();
  }
}

std::string ModelGenerator::text(std::size_t max_len) {
  static const char* const kPieces[] = {"a", "Z", " ", "\"", "\\", "\n", "\t", "\x01", "\x1f", "/", "\xc3\xa9",
                                        "\xe4\xb8\xad", "\xf0\x9f\x98\x80", "\x7f", "{", "}", "[", "]", ",", ":"};
  std::string out;
  const std::size_t n = below(max_len + 1);
  for (std::size_t i = 0; i < n; ++i) out += kPieces[below(std::size(kPieces))];
  return out;
}

double ModelGenerator::finite_double() {
  switch (below(5)) {
    case 0: return static_cast<double>(below(1000));
    case 1: return -0.5 * static_cast<double>(below(100));
    case 2: return 1e-7 * static_cast<double>(below(1000) + 1);
    case 3: return 1e17 * static_cast<double>(below(1000) + 1);
    default: return std::uniform_real_distribution<double>(-1e6, 1e6)(rng_);
  }
}

InlineMark ModelGenerator::mark() {
  const auto kind = static_cast<InlineMark::Kind>(below(9));
  InlineMark m{kind, {}};
  if (kind >= InlineMark::Kind::Link) m.value = text(6);
  return m;
}

std::vector<InlineSpan> ModelGenerator::spans(std::size_t max) {
  std::vector<InlineSpan> out(below(max + 1));
  for (auto& s : out) {
    s.text = text();
    s.marks.resize(below(3));
    for (auto& m : s.marks) m = mark();
  }
  return out;
}

RichBlockKind ModelGenerator::kind() {
  using V = RichBlockKind::Variant;
  const auto v = static_cast<V>(below(30));
  switch (v) {
    case V::Heading: return RichBlockKind::heading(static_cast<std::uint8_t>(below(256)));
    case V::Callout: return RichBlockKind::callout(static_cast<CalloutVariant>(below(8)));
    case V::Todo: return RichBlockKind::todo(coin());
    case V::Code: return RichBlockKind::code(coin() ? std::optional<std::string>(text(4)) : std::nullopt);
    case V::Custom: return RichBlockKind::custom(text(5));
    case V::Unknown: return RichBlockKind::unknown({"", coin() ? R"({ "Kanban" : [1, 2.50] })" : "\"Nope\"", ""});
    default: return RichBlockKind(v);
  }
}

TablePayload ModelGenerator::table(std::size_t max_rows, std::size_t max_cols) {
  TablePayload t;
  t.rows.resize(below(max_rows + 1));
  for (auto& r : t.rows) {
    r.cells.resize(below(max_cols + 1));
    for (auto& c : r.cells) {
      c.spans = spans(2);
      c.align = static_cast<TableCellAlign>(below(3));
      const auto k = below(3);
      c.merge = k == 0 ? TableCellMerge::unmerged() : k == 1 ? TableCellMerge::origin(u64(), u64()) : TableCellMerge::covered(u64(), u64());
      if (coin()) c.style.background_color = text(4);
    }
    r.height = coin() ? TableLength::automatic() : TableLength::pixels(static_cast<std::uint16_t>(below(65536)));
  }
  t.columns.resize(below(max_cols + 1));
  for (auto& c : t.columns) c.width = coin() ? TableLength::automatic() : TableLength::pixels(static_cast<std::uint16_t>(below(65536)));
  t.header_rows = u64();
  t.header_cols = u64();
  if (coin()) t.header_style.row_background_color = text(3);
  if (coin()) t.header_style.column_background_color = text(3);
  return t;
}

CollectionPayload ModelGenerator::collection() {
  CollectionPayload c;
  c.collection_id = u64();
  c.title = spans(2);
  c.schema_version = static_cast<std::uint32_t>(below(3));
  c.properties.resize(below(3));
  for (auto& p : c.properties) p = {u64(), text(5), static_cast<CollectionPropertyKind>(below(12)), coin()};
  c.views.resize(below(3));
  for (auto& v : c.views) v = {u64(), text(5), static_cast<CollectionViewLayout>(below(6))};
  if (coin()) c.active_view_id = u64();
  return c;
}

BlockPayload ModelGenerator::payload() {
  auto opt_u16 = [&]() { return coin() ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(below(65536))) : std::nullopt; };
  auto opt_text = [&]() { return coin() ? std::optional<std::string>(text(5)) : std::nullopt; };
  switch (below(14)) {
    case 0: return RichTextBody{spans()};
    case 1: return CodeBody{opt_text(), text()};
    case 2: return table();
    case 3: {
      ColumnsGroupPayload c;
      c.columns.resize(below(3));
      for (auto& s : c.columns) s = {u64(), static_cast<std::uint32_t>(below(100))};
      c.gap_milli = static_cast<std::uint16_t>(below(65536));
      return c;
    }
    case 4: return ImagePayload{text(), text(), spans(2), opt_u16()};
    case 5: {
      VideoPayload v{text(), text(), spans(2), opt_text(), opt_text(), std::nullopt, std::nullopt, std::nullopt, opt_u16()};
      if (coin()) v.intrinsic_width = static_cast<std::uint32_t>(below(5000));
      if (coin()) v.intrinsic_height = static_cast<std::uint32_t>(below(5000));
      if (coin()) v.duration_millis = u64();
      return v;
    }
    case 6: return collection();
    case 7: return FilePayload{text(), text(), coin() ? std::optional<std::uint64_t>(u64()) : std::nullopt};
    case 8: return WhiteboardPayload{text(20)};
    case 9: return EmbedPayload{text(), text()};
    case 10: return HtmlBody{text(), coin()};
    case 11: return OpaqueBody{VersionedEnvelope::wrap(EnvelopeDomain::BlockPayload, {1, 0}, R"({"k" : [1, "x"]})"), text()};
    case 12: return UnknownWire{"", coin() ? R"({"Slides" : {"n": 1.50}})" : "[ 1 , 2 ]", ""};
    default: return BlockPayload::empty();
  }
}

BlockAttrs ModelGenerator::attrs() {
  BlockAttrs a;
  if (coin()) a.color = text(4);
  if (coin()) a.background_color = text(4);
  a.text_align = static_cast<BlockTextAlign>(below(3));
  a.indent = static_cast<std::uint16_t>(below(65536));
  a.folded = coin();
  a.locked = coin();
  for (std::size_t i = below(3); i > 0; --i) a.custom[text(3)] = text(3);
  return a;
}

BlockIndexRecord ModelGenerator::index_record() {
  BlockIndexRecord r;
  r.id = u64();
  if (coin()) r.parent_id = u64();
  r.depth = static_cast<std::uint16_t>(below(65536));
  r.kind_tag = static_cast<std::uint16_t>(below(65536));
  r.flags = static_cast<std::uint32_t>(rng_());
  r.layout_meta = {r.id, finite_double(), coin() ? std::optional<double>(finite_double()) : std::nullopt,
                   static_cast<std::uint16_t>(below(65536)), u64(), coin()};
  return r;
}

BlockPayloadRecord ModelGenerator::payload_record() {
  BlockPayloadRecord p{u64(), u64(), kind(), payload()};
  // Unmarked rich-text content reads back as one joined span; keep captions
  // and titles in the form that round-trips exactly.
  return p;
}

SurfaceId ModelGenerator::surface() {
  switch (below(5)) {
    case 0: return SurfaceId::block(u64());
    case 1: return SurfaceId::table_cell(u64(), u64(), u64());
    case 2: return SurfaceId::image_caption(u64());
    case 3: return SurfaceId::collection_title(u64());
    default: return SurfaceId::ephemeral(u64(), u64());
  }
}

CollectionPropertyValue ModelGenerator::property_value() {
  switch (below(11)) {
    case 0: return EmptyValue{};
    case 1: return RichTextValue{spans(2)};
    case 2: return NumberValue{finite_double()};
    case 3: return CheckboxValue{coin()};
    case 4: return SelectValue{{text(3), text(3)}};
    case 5: return DateValue{text(4), coin() ? std::optional<std::string>(text(3)) : std::nullopt, std::nullopt};
    case 6: return UrlValue{text()};
    case 7: return EmailValue{text()};
    case 8: return PhoneValue{text()};
    case 9: return RelationValue{{u64(), u64()}};
    default: {
      platform::json::Object o;
      o.push_back_unchecked("b", platform::json::Value(text(3)));
      o.push_back_unchecked("a", platform::json::Value::array({1, -2, 2.5, nullptr, true}));
      return JsonValue{platform::json::Value(std::move(o))};
    }
  }
}

EditOperation ModelGenerator::operation() {
  using E = EditOperation;
  switch (below(18)) {
    case 0: return E::InsertText{u64(), u64(), text()};
    case 1: return E::DeleteText{u64(), {u64(), u64()}};
    case 2: return E::SplitBlock{u64(), u64(), u64()};
    case 3: return E::MergeBlocks{u64(), u64()};
    case 4: return E::InsertBlock{u64(), index_record()};
    case 5: return E::DeleteBlock{u64()};
    case 6: return E::MoveBlock{u64(), u64()};
    case 7: return E::MoveBlockToParent{u64(), coin() ? std::optional<std::uint64_t>(u64()) : std::nullopt, u64()};
    case 8: return E::SetBlockKind{u64(), static_cast<std::uint16_t>(below(65536))};
    case 9: return E::InsertBlocks{u64(), {index_record()}, {payload_record()}};
    case 10: return E::DeleteBlockRange{{u64(), u64()}};
    case 11: return E::MoveBlockRange{{u64(), u64()}, u64()};
    case 12: return TextEditOperation{TextEditOperation::ReplaceSpans{surface(), {u64(), u64()}, spans(), spans()}};
    case 13:
      if (coin()) return BlockEditOperation{BlockEditOperation::SetAttrs{u64(), attrs(), attrs()}};
      return BlockEditOperation{BlockEditOperation::ReplacePayload{u64(), kind(), payload(), kind(), payload()}};
    case 14: {
      switch (below(4)) {
        case 0: return TableEditOperation{TableEditOperation::MergeCells{u64(), {u64(), u64(), u64(), u64()}, table(), table()}};
        case 1: return TableEditOperation{TableEditOperation::InsertColumns{u64(), u64(), {{TableLength::pixels(3)}}, {{{}}, {}}}};
        case 2: return TableEditOperation{TableEditOperation::SetCellAlign{u64(), {}, {{TableCellAlign::Right}}, TableCellAlign::Center}};
        default: return TableEditOperation{TableEditOperation::ResizeRow{u64(), u64(), TableLength::automatic(), TableLength::pixels(48)}};
      }
    }
    case 15: {
      if (coin())
        return CollectionEditOperation{CollectionEditOperation::SetRecordValue{u64(), u64(), u64(), u64(), property_value(), property_value()}};
      CollectionRecordSnapshot rec{u64(), u64(), std::nullopt, {{u64(), property_value()}}};
      return CollectionEditOperation{CollectionEditOperation::InsertRecord{u64(), u64(), rec}};
    }
    case 16: {
      CommentMessageSnapshot m{u64(), u64(), spans(2), u64(), coin() ? std::optional<std::uint64_t>(u64()) : std::nullopt};
      CommentThreadSnapshot t{u64(), {surface(), {u64(), u64()}, text()}, coin(), {m}};
      return CommentEditOperation{CommentEditOperation::CreateThread{t}};
    }
    default: {
      AssetSnapshot a{u64(), text(), text(), u64(), text(), coin() ? std::optional<std::string>(text()) : std::nullopt,
                      static_cast<AssetState>(below(5))};
      return AssetEditOperation{AssetEditOperation::Attach{u64(), a}};
    }
  }
}

EditTransaction ModelGenerator::transaction(std::size_t max_ops) {
  EditTransaction tx;
  tx.id = u64();
  tx.origin = static_cast<TransactionOrigin>(below(10));
  for (std::size_t i = below(3); i > 0; --i)
    tx.preconditions.push_back({static_cast<TransactionPrecondition::Kind>(below(5)), u64(), 0});
  for (auto& p : tx.preconditions)
    if (p.kind == TransactionPrecondition::Kind::BlockContentVersion) p.version = u64();
  std::vector<EditOperation> ops(below(max_ops + 1)), inverse(below(max_ops + 1));
  for (auto& op : ops) op = operation();
  for (auto& op : inverse) op = operation();
  tx.ops = make_shared_operations(std::move(ops));
  tx.inverse_ops = make_shared_operations(std::move(inverse));
  tx.affected_blocks = {u64(), u64()};
  if (coin()) tx.before_selection = DocumentSelection{{u64(), u64(), TextAffinity::Upstream}, {u64(), u64(), TextAffinity::Downstream}};
  if (coin()) tx.after_anchor = ScrollAnchor{u64(), finite_double(), finite_double()};
  tx.timestamp = u64();
  tx.kind = static_cast<TransactionKind>(below(8));
  return tx;
}

}  // namespace tovrel::core::testing
