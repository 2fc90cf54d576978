#include <gtest/gtest.h>

#include <cstdint>

#include "tovrel/runtime/document_runtime.h"
#include "tovrel/runtime/runtime_testing.h"

namespace tovrel::runtime {
namespace {

using core::RichBlockKind;
using namespace test_fixtures;

// Two paragraphs, block 1 focused with a session on its own text.
DocumentRuntime focused_pair() {
  DocumentRuntime rt = build({rec(1, RichBlockKind::paragraph()), rec(2, RichBlockKind::paragraph())},
                             {payload(1, RichBlockKind::paragraph(), rich("hello world")),
                              payload(2, RichBlockKind::paragraph(), rich("second"))});
  open_block_session(rt, 1, rt.resident(1)->content_version);
  return rt;
}

TEST(CompositionBlock, OnlyWhileTheSessionIsCurrent) {
  struct Case {
    const char* name;
    void (*change)(DocumentRuntime&);
    bool present;
  };
  const Case cases[] = {
      {"current", [](DocumentRuntime&) {}, true},
      {"no composition", [](DocumentRuntime& rt) { rt.selection().set_composition(std::nullopt); }, false},
      {"block changed under the session",
       [](DocumentRuntime& rt) {
         rt.selection().set_focused_content_version(rt.selection().focused_content_version() + 1);
       },
       false},
      {"no session", [](DocumentRuntime& rt) { rt.selection().set_editing_session(std::nullopt); }, false},
      {"nothing focused", [](DocumentRuntime& rt) { rt.selection().set_focused_block(std::nullopt); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentRuntime rt = focused_pair();
    rt.selection().set_composition(CompositionState{1, "ab", 3, 3});
    c.change(rt);
    auto got = rt.composition_block();
    ASSERT_EQ(got.has_value(), c.present);
    if (c.present) {
      EXPECT_EQ(got->block_id, 1u);
      EXPECT_EQ(got->preedit, "ab");
      EXPECT_EQ(got->range_start, 3u);
      EXPECT_EQ(got->range_end, 3u);
    }
  }
}

TEST(SessionSurfaceTextForBlock, TheSessionSurfaceOfThatBlockOnly) {
  struct Case {
    const char* name;
    void (*change)(DocumentRuntime&);
    BlockId block;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"own text", [](DocumentRuntime&) {}, 1, "hello world"},
      {"another block", [](DocumentRuntime&) {}, 2, std::nullopt},
      {"no surface", [](DocumentRuntime& rt) { edit_session(rt, [&](EditingSession& s) { s.surface.reset(); }); }, 1,
       std::nullopt},
      {"stale session",
       [](DocumentRuntime& rt) {
         rt.selection().set_focused_content_version(rt.selection().focused_content_version() + 1);
       },
       1, std::nullopt},
      {"no session", [](DocumentRuntime& rt) { rt.selection().set_editing_session(std::nullopt); }, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentRuntime rt = focused_pair();
    c.change(rt);
    EXPECT_EQ(rt.session_surface_text_for_block(c.block), c.text);
  }
}

TEST(RefreshDerivedTitle, RaisesTheRevisionAndKeepsTheTitleWithoutAHeading) {
  struct Case {
    const char* name;
    std::string heading;  // the only level-1 heading's text
    bool evict_heading;
    std::optional<std::string> title_before;
    std::optional<std::string> title_after;
  };
  const Case cases[] = {
      {"new heading replaces", "  Fresh ", false, "Old", "Fresh"},
      {"same title stays", "Old", false, "Old", "Old"},
      {"no title yet", "First", false, std::nullopt, "First"},
      {"blank heading keeps the previous title", " \t", false, "Old", "Old"},
      {"heading gone keeps the previous title", "Fresh", true, "Old", "Old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentRuntime rt = build({rec(1, RichBlockKind::heading(1)), rec(2, RichBlockKind::paragraph())},
                               {payload(1, RichBlockKind::heading(1), rich(c.heading)),
                                payload(2, RichBlockKind::paragraph(), rich("body"))});
    if (c.evict_heading) residency_of(rt).remove_resident(1);
    data_of(rt).set_title(c.title_before);
    data_of(rt).set_revision(41);
    rt.refresh_derived_title();
    EXPECT_EQ(rt.data().revision(), 42u);
    EXPECT_EQ(rt.data().title(), c.title_after);
  }
}

TEST(RefreshDerivedTitle, RevisionSaturates) {
  DocumentRuntime rt = build({rec(1, RichBlockKind::paragraph())}, {payload(1, RichBlockKind::paragraph(), rich("x"))});
  data_of(rt).set_revision(UINT64_MAX);
  rt.refresh_derived_title();
  EXPECT_EQ(rt.data().revision(), UINT64_MAX);
}

}  // namespace
}  // namespace tovrel::runtime
