// Input dispatch benchmarks: a mouse move through a 10,000-element tree
// (beside a plain loop over the same rectangles and listeners), and a
// keystroke resolved to an action through a 75-binding keymap and a focus
// path (beside one hash-map lookup of the keystroke text).
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/app_testing.h"
#include "platform/ui/elements.h"
#include "platform/ui/keymap.h"
#include "platform/ui/root_testing.h"

using namespace platform::ui;

namespace bench_actions {
PLATFORM_UI_ACTIONS(bench, Redo, Other)
}

namespace {

AnyElement grid(int* moves) {
  Div rows = div().flex_col().size_full();
  for (int r = 0; r < 100; ++r) {
    Div row = div().flex_row().h(px(8)).flex_shrink_0();
    for (int c = 0; c < 100; ++c) {
      std::move(row).child(div().w(px(8)).h_full().flex_shrink_0().on_mouse_move(
          [moves](const MouseMoveEvent&, Window&, App&) { ++*moves; }));
    }
    std::move(rows).child(std::move(row));
  }
  return AnyElement(std::move(rows));
}

}  // namespace

static void BM_MouseMove10kElements(benchmark::State& state) {
  TestAppContext t;
  int moves = 0;
  auto [h, tw] = open_test_root(t, [&](Window&) { return grid(&moves); }, {800, 800});
  tw.capture();
  Window& w = tw.window();
  bool flip = false;
  for (auto _ : state) {
    // Two points inside one cell: hover does not change, nothing redraws.
    w.dispatch(MouseMoveEvent{{flip ? 401.f : 403.f, 401.f}, std::nullopt, {}});
    flip = !flip;
  }
  benchmark::DoNotOptimize(moves);
  state.counters["hitboxes"] = static_cast<double>(w.hitboxes().size());
}
BENCHMARK(BM_MouseMove10kElements)->Unit(benchmark::kMicrosecond);

// Baseline: the same 10,000 rectangles tested and 10,000 listeners called
// in a plain loop.
static void BM_MouseMove10kPlainLoop(benchmark::State& state) {
  std::vector<Bounds> rects;
  std::vector<std::function<void(Point)>> listeners;
  int moves = 0;
  for (int r = 0; r < 100; ++r) {
    for (int c = 0; c < 100; ++c) {
      Bounds b{{c * 8.f, r * 8.f}, {8, 8}};
      rects.push_back(b);
      listeners.push_back([b, &moves](Point p) { moves += b.contains(p) ? 1 : 0; });
    }
  }
  bool flip = false;
  for (auto _ : state) {
    Point p{flip ? 401.f : 403.f, 401.f};
    std::vector<std::size_t> hits;
    for (std::size_t i = rects.size(); i-- > 0;) {
      if (rects[i].contains(p)) hits.push_back(i);
    }
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) (*it)(p);
    benchmark::DoNotOptimize(hits);
    flip = !flip;
  }
  benchmark::DoNotOptimize(moves);
}
BENCHMARK(BM_MouseMove10kPlainLoop)->Unit(benchmark::kMicrosecond);

static void BM_KeystrokeToAction(benchmark::State& state) {
  TestAppContext t;
  // 75 bindings over three contexts, as the editor registers them.
  const char* keys[] = {"enter", "escape", "up", "down", "left", "right", "tab", "home", "end", "backspace", "delete",
                        "a", "b", "c", "d", "e", "i", "u", "v", "x", "y", "z", "insert", "pageup", "pagedown"};
  const char* contexts[] = {"TestPopup", "TestBoard", "TestEditor"};
  std::vector<KeyBinding> bindings;
  for (const char* ctx : contexts) {
    for (const char* k : keys) {
      std::string stroke = std::string(k).size() == 1 ? std::string("secondary-") + k : std::string(k);
      bindings.push_back(KeyBinding::make<bench_actions::Other>(stroke, ctx));
    }
  }
  bindings.back() = KeyBinding::make<bench_actions::Redo>("secondary-shift-z", "TestEditor");
  bind_keys(t.app(), std::move(bindings));
  FocusHandle focus;
  int redos = 0;
  auto [h, tw] = open_test_root(t, [&](Window&) {
    AnyElement inner = div().track_focus(focus).size_full();
    for (int depth = 0; depth < 6; ++depth) inner = AnyElement(div().size_full().child(std::move(inner)));
    return AnyElement(div().key_context("TestEditor").on_action<bench_actions::Redo>(
        [&](const bench_actions::Redo&, Window&, App&) { ++redos; }).size_full().child(std::move(inner)));
  });
  tw.window().focus(focus);
  tw.capture();
  Window& w = tw.window();
  KeyDownEvent e{*Keystroke::parse("secondary-shift-z")};
  for (auto _ : state) benchmark::DoNotOptimize(w.dispatch(e));
  if (redos == 0) state.SkipWithError("the keystroke did not reach its action");
}
BENCHMARK(BM_KeystrokeToAction)->Unit(benchmark::kMicrosecond);

// Baseline: one hash-map lookup of the keystroke's text.
static void BM_KeystrokeHashLookup(benchmark::State& state) {
  std::unordered_map<std::string, int> table;
  for (int i = 0; i < 75; ++i) table["secondary-key" + std::to_string(i)] = i;
  table["secondary-shift-z"] = 99;
  std::string key = "secondary-shift-z";
  for (auto _ : state) benchmark::DoNotOptimize(table.find(key));
}
BENCHMARK(BM_KeystrokeHashLookup)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
