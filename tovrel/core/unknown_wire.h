// tovrel/core/unknown_wire.h — what a lenient reader keeps of a value it could not read.
//
// Block kinds and block payloads written by a newer version must survive a
// load and a save unchanged. Their readers keep such a value as its exact JSON
// text; writers copy `json` back byte for byte and never write `tag` or
// `reason`, which serve diagnostics only.
//
//   UnknownWire{.tag = "Paragraph", .json = R"({"Paragraph":{"x":1}})",
//               .reason = "invalid type: map, expected unit at line 1 column 14"}
#pragma once

#include <string>

namespace tovrel::core {

struct UnknownWire {
  std::string tag;     // the name the tag probe finds in `json`; empty when none
  std::string json;    // one well-formed JSON value, exactly as it was read
  std::string reason;  // the strict reader's error text, with its position

  // Two unknown values are the same value when their texts are equal; the
  // tag and the reason are derived from the text.
  friend bool operator==(const UnknownWire& a, const UnknownWire& b) { return a.json == b.json; }
};

}  // namespace tovrel::core
