// platform/ui/path.h — 2-D vector paths for canvas drawing and icons.
#pragma once

#include <vector>

#include "platform/ui/geometry.h"

namespace platform::ui {

enum class FillRule : unsigned char { NonZero, EvenOdd };
enum class LineCap : unsigned char { Butt, Round, Square };
enum class LineJoin : unsigned char { Miter, Round, Bevel };

struct StrokeStyle {
  float width = 1;
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  float miter_limit = 4;
};

class Path {
 public:
  enum class Verb : unsigned char { Move, Line, Quad, Cubic, Close };
  struct Command {
    Verb verb;
    Point p[3];
  };

  Path& move_to(Point p) { return add({Verb::Move, {p, {}, {}}}); }
  Path& line_to(Point p) { return add({Verb::Line, {p, {}, {}}}); }
  Path& quad_to(Point ctrl, Point to) { return add({Verb::Quad, {ctrl, to, {}}}); }
  Path& cubic_to(Point c1, Point c2, Point to) { return add({Verb::Cubic, {c1, c2, to}}); }
  Path& close() { return add({Verb::Close, {}}); }
  Path& set_fill_rule(FillRule r) {
    fill_rule_ = r;
    return *this;
  }

  const std::vector<Command>& commands() const { return commands_; }
  FillRule fill_rule() const { return fill_rule_; }
  bool empty() const { return commands_.empty(); }

 private:
  Path& add(Command c) {
    commands_.push_back(c);
    return *this;
  }
  std::vector<Command> commands_;
  FillRule fill_rule_ = FillRule::NonZero;
};

}  // namespace platform::ui
