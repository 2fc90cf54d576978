// platform/ui/layout_style.h — the flexbox subset our layout engine understands.
//
// display flex (row, column) or block (a stretching column whose children do
// not shrink), wrap with align-content start, grow/shrink/basis, gap,
// padding, margin (auto included), borders as part of the box, align-items /
// align-self / justify-content, relative and absolute positioning with
// insets, sizes in px/rem/fraction/auto with min and max, overflow per axis
// (which decides the automatic minimum size) and an optional aspect ratio.
#pragma once

#include <optional>

#include "platform/ui/geometry.h"

namespace platform::ui {

enum class Display : unsigned char { Flex, Block, None };
enum class Position : unsigned char { Relative, Absolute };
enum class FlexDirection : unsigned char { Row, Column };
enum class FlexWrap : unsigned char { NoWrap, Wrap };
enum class AlignItems : unsigned char { Start, Center, End, Stretch };
enum class JustifyContent : unsigned char { Start, Center, End, SpaceBetween, SpaceAround, SpaceEvenly };
enum class Overflow : unsigned char { Visible, Hidden, Scroll };

template <class T>
struct Axes {
  T x{}, y{};
  friend bool operator==(const Axes&, const Axes&) = default;
};

struct SizeOf {
  Length width, height;
  friend bool operator==(const SizeOf&, const SizeOf&) = default;
};

struct LayoutStyle {
  Display display = Display::Block;
  Position position = Position::Relative;
  FlexDirection flex_direction = FlexDirection::Row;
  FlexWrap flex_wrap = FlexWrap::NoWrap;
  AlignItems align_items = AlignItems::Stretch;
  std::optional<AlignItems> align_self;
  JustifyContent justify_content = JustifyContent::Start;
  float flex_grow = 0;
  float flex_shrink = 1;
  Length flex_basis;  // auto
  SizeOf size, min_size, max_size;
  EdgesOf<Length> margin{px(0), px(0), px(0), px(0)};
  EdgesOf<Length> padding{px(0), px(0), px(0), px(0)};
  Edges border;  // widths in px
  EdgesOf<Length> inset;  // auto
  SizeOf gap{px(0), px(0)};  // width = column gap, height = row gap
  Axes<Overflow> overflow;
  std::optional<float> aspect_ratio;  // width / height

  friend bool operator==(const LayoutStyle&, const LayoutStyle&) = default;
};

}  // namespace platform::ui
