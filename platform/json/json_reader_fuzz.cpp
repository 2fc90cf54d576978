// libFuzzer entry: arbitrary bytes read as a free-form value, as records
// and enums of every shape, skipped and captured. Nothing may crash, hang or
// grow without bound; what reads must write back and read again the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/json/codec_types_testing.h"
#include "platform/json/json.h"

namespace pj = platform::json;

namespace {

template <class T>
void round_trip(std::string_view text) {
  auto v = pj::from_json<T>(text);
  if (!v) {
    (void)v.error().to_string();
    return;
  }
  std::string written = pj::to_json(*v);
  if (pj::json_size(*v) != written.size()) std::abort();
  auto again = pj::from_json<T>(written);
  if (!again || pj::to_json(*again) != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto v = pj::parse(text)) {
    std::string compact = v->to_json();
    auto back = pj::parse(compact);
    if (!back || !(*back == *v)) std::abort();
    if (!pj::parse(v->to_json_pretty())) std::abort();
  }
  round_trip<pj::testing::Note>(text);
  round_trip<pj::testing::Kind>(text);
  round_trip<pj::testing::Animal>(text);
  round_trip<pj::testing::Cover>(text);
  round_trip<pj::testing::IconRef>(text);
  round_trip<pj::testing::Content>(text);
  round_trip<pj::testing::WrapperB>(text);
  round_trip<pj::testing::Floats>(text);
  if (auto raw = pj::from_json<pj::RawJson>(text)) {
    (void)pj::tag_probe(raw->text);
    pj::Reader r(raw->text);
    (void)pj::read_lenient<pj::testing::Wrapper>(r);
  }
  return 0;
}
