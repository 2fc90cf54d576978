#include "tovrel/core/debug_render.h"

#include <gtest/gtest.h>

namespace tovrel::core {
namespace {

using platform::base::debug;
using platform::base::debug_pretty;

TEST(DebugRender, StructuralRule) {
  EXPECT_EQ(debug(SchemaVersion{1, 0}), "SchemaVersion { major: 1, minor: 0 }");
  EXPECT_EQ(debug_pretty(SchemaVersion{1, 0}), "SchemaVersion {\n    major: 1,\n    minor: 0,\n}");
  EXPECT_EQ(debug(BlockPayload::empty()), "Empty");
  EXPECT_EQ(debug(RichBlockKind::unknown({"Heading", R"({"Heading":{"level":300}})", "bad"})),
            R"(Unknown(UnknownWire { tag: "Heading", json: RawValue({"Heading":{"level":300}}), reason: "bad" }))");
  EXPECT_EQ(debug(RichBlockKind::heading(2)), "Heading { level: 2 }");
  EXPECT_EQ(debug(RichBlockKind::paragraph()), "Paragraph");
  EXPECT_EQ(debug(RichBlockKind(RichBlockKind::Variant::FootnoteDefinition)), "FootnoteDefinition");
  EXPECT_EQ(debug(RichBlockKind::callout(CalloutVariant::Info)), "Callout { variant: Info }");
  EXPECT_EQ(debug(RichBlockKind::todo(true)), "Todo { checked: true }");
  EXPECT_EQ(debug(RichBlockKind::code("rust")), R"(Code { language: Some("rust") })");
  EXPECT_EQ(debug(RichBlockKind::code(std::nullopt)), "Code { language: None }");
  EXPECT_EQ(debug(RichBlockKind::custom("k")), R"(Custom("k"))");
  EXPECT_EQ(debug(EditOperation(EditOperation::MoveBlockToParent{3, std::nullopt, 1})),
            "MoveBlockToParent { block_id: 3, parent_id: None, sibling_index: 1 }");
  EXPECT_EQ(debug(EditOperation(EditOperation::DeleteText{7, {1, 4}})), "DeleteText { block_id: 7, range: 1..4 }");
  EXPECT_EQ(debug(EditOperation(CommentEditOperation{CommentEditOperation::SetResolved{12, false, true}})),
            "Comment(SetResolved { thread_id: 12, before: false, after: true })");
  EXPECT_EQ(debug(TableLength::pixels(48)), "Px(48)");
  EXPECT_EQ(debug(TableRange{0, 1, 2, 3}), debug_string(TableRange{0, 1, 2, 3}));
  EXPECT_EQ(debug(InlineSpan{"a\"", {InlineMark::link("u"), InlineMark::color("#f00"), InlineMark::bold()}}),
            R"(InlineSpan { text: "a\"", marks: [Link { href: "u" }, Color("#f00"), Bold] })");
  EXPECT_EQ(debug(TransactionPrecondition{TransactionPrecondition::Kind::BlockExists, 12, 0}), "BlockExists(12)");
  EXPECT_EQ(debug(BlockLayoutMeta{7, 24.0, std::nullopt, 0, 0, true}),
            "BlockLayoutMeta { block_id: 7, estimated_height: 24.0, measured_height: None, width_bucket: 0, "
            "layout_version: 0, dirty: true }");
  EXPECT_EQ(debug(VersionedEnvelope::wrap(EnvelopeDomain::Operation, {1, 1}, "{}")),
            "VersionedEnvelope { domain: Operation, version: SchemaVersion { major: 1, minor: 1 }, body: RawValue({}) }");
}

}  // namespace
}  // namespace tovrel::core
