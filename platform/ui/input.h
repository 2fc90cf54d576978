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
