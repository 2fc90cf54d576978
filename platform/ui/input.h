// platform/ui/input.h — mouse events as the framework delivers them.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/ui/geometry.h"

namespace platform::ui {

enum class MouseButton : unsigned char { Left, Right, Middle, Navigate };

struct Modifiers {
  bool control = false, alt = false, shift = false, platform = false;
  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

struct MouseDownEvent {
  MouseButton button = MouseButton::Left;
  Point position;
  Modifiers modifiers;
  int click_count = 1;
};

struct MouseUpEvent {
  MouseButton button = MouseButton::Left;
  Point position;
  Modifiers modifiers;
  int click_count = 1;
};

struct MouseMoveEvent {
  Point position;
  std::optional<MouseButton> pressed_button;
  Modifiers modifiers;
};

// Wheel and touchpad scrolling: pixel deltas (touchpads) or line deltas
// (wheels), with the touch phase when the device reports one.
enum class TouchPhase : unsigned char { Started, Moved, Ended };

struct ScrollDelta {
  enum class Kind : unsigned char { Pixels, Lines } kind = Kind::Pixels;
  Point delta;  // positive y: content moves down (scrolls towards the top)
  Point pixels(float line_height) const {
    return kind == Kind::Pixels ? delta : Point{delta.x * line_height, delta.y * line_height};
  }
};

struct ScrollWheelEvent {
  Point position;
  ScrollDelta delta;
  Modifiers modifiers;
  TouchPhase touch_phase = TouchPhase::Moved;
};

// The mouse cursor shown over an element.
enum class CursorStyle : unsigned char {
  Arrow,
  IBeam,
  Crosshair,
  PointingHand,
  OpenHand,
  ClosedHand,
  ResizeLeftRight,
  ResizeUpDown,
  ResizeColumn,
  ResizeRow,
  OperationNotAllowed,
};

// Capture runs from the root to the target, bubble back out (topmost
// listeners first).
enum class DispatchPhase : unsigned char { Capture, Bubble };

// What a hitbox does to the hitboxes beneath it.
enum class HitboxBehavior : unsigned char { Normal, BlockMouse };

struct HitboxId {
  std::uint64_t value = 0;
  friend bool operator==(HitboxId, HitboxId) = default;
};

struct Hitbox {
  HitboxId id;
  Bounds bounds;          // clipped to the content mask at insertion
  HitboxBehavior behavior = HitboxBehavior::Normal;
};

}  // namespace platform::ui
