// platform/ui/input_handler.h — the text-input handler an editable element
// installs for the frame, through which text entry and input methods (IME)
// reach it. All offsets and ranges are UTF-16 code units.
//
// The window calls it on the main thread; implementations route each call
// into an update of their view. Only the first eight operations must be
// written; the rest have answers that suit a plain text field.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/geometry.h"

namespace platform::ui {

struct Utf16Range {
  std::size_t start = 0, end = 0;
  bool empty() const { return start == end; }
  friend bool operator==(const Utf16Range&, const Utf16Range&) = default;
};

struct Utf16Selection {
  Utf16Range range;
  bool reversed = false;  // the active end is the start
  std::size_t active() const { return reversed ? range.start : range.end; }
  std::size_t anchor() const { return reversed ? range.end : range.start; }
  friend bool operator==(const Utf16Selection&, const Utf16Selection&) = default;
};

// Edit commands the platform may ask for.
enum class PlatformEditAction : unsigned char { Copy = 0, Cut = 1, Paste = 2, SelectAll = 3 };

class PlatformInputHandler {
 public:
  virtual ~PlatformInputHandler() = default;

  virtual std::optional<Utf16Selection> selected_text_range(bool ignore_disabled) = 0;
  virtual std::optional<Utf16Range> marked_text_range() = 0;
  // The text in `range`; `adjusted` receives the range actually answered.
  virtual std::optional<std::u16string> text_for_range(Utf16Range range, std::optional<Utf16Range>* adjusted) = 0;
  // No range: the marked text, else the selection. Ends any composition.
  virtual void replace_text_in_range(std::optional<Utf16Range> range, std::u16string_view text) = 0;
  // A composition step: the text becomes the marked text; `selected` is
  // relative to the new text.
  virtual void replace_and_mark_text_in_range(std::optional<Utf16Range> range, std::u16string_view text,
                                              std::optional<Utf16Range> selected) = 0;
  virtual void unmark_text() = 0;
  // Window rectangle of a range (the caret for an empty one).
  virtual std::optional<Bounds> bounds_for_range(Utf16Range range) = 0;
  virtual std::optional<std::size_t> character_index_for_point(Point point) = 0;

  // ---- with default answers
  virtual bool accepts_text_input() { return true; }
  virtual std::optional<std::size_t> text_length_utf16();
  virtual void insert_text(std::u16string_view text) { replace_text_in_range(std::nullopt, text); }
  virtual void delete_backward() {}
  virtual std::vector<Bounds> rects_for_range(Utf16Range range);
  virtual void set_selected_text_range(Utf16Range) {}
  virtual void clear_selected_text_range() {}
  virtual bool native_selection_allowed_at(Point) { return false; }
  virtual std::optional<Utf16Range> resolve_native_selection_word(Utf16Range) { return std::nullopt; }
  virtual bool can_perform_edit_action(PlatformEditAction) { return false; }
  virtual bool perform_edit_action(PlatformEditAction) { return false; }
};

}  // namespace platform::ui
