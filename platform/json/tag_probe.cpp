// platform/json/tag_probe.cpp — what a captured value looks like it names.
#include <map>
#include <string>
#include <variant>

#include "platform/json/json.h"

namespace platform::json {

Result<std::string> read_tag_probe(std::string_view text) {
  using Probe = std::variant<std::string, std::map<std::string, IgnoredAny>>;
  Reader r(text);
  Probe probe;
  PLATFORM_TRY_VOID(UntaggedSchema<Probe>{"TagProbe"}.read(r, probe));
  PLATFORM_TRY_VOID(r.end());
  if (const auto* s = std::get_if<std::string>(&probe)) return *s;
  const auto& keys = std::get<1>(probe);
  return keys.empty() ? std::string() : keys.begin()->first;
}

std::string tag_probe(std::string_view text) {
  auto tag = read_tag_probe(text);
  return tag ? std::move(*tag) : std::string();
}

}  // namespace platform::json
