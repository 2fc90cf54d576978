// Fuzz target: the emergency-log reader. The bytes become a few rows: each
// row takes a header of sequence, transaction id, schema major and minor and
// domain, then a body up to the next 0xFF byte. Any rows must decode or be
// refused, never crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tovrel/session/emergency_log.h"

namespace {

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;

  std::uint8_t byte() { return at < size ? data[at++] : 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovrel;
  Reader in{data, size};
  std::vector<session::EmergencyLogRow> rows;
  std::uint64_t sequence = 0;
  while (in.at < size && rows.size() < 8) {
    session::EmergencyLogRow row;
    // Small steps keep sequences mostly increasing; a step of 0 repeats one.
    sequence += in.byte() % 4;
    row.sequence = sequence;
    row.transaction_id = in.byte();
    row.schema_major = in.byte() % 4;
    row.schema_minor = in.byte() % 4;
    row.domain = static_cast<core::EnvelopeDomain>(in.byte() % 7);
    while (in.at < size && data[in.at] != 0xFF) row.body.push_back(static_cast<char>(data[in.at++]));
    ++in.at;  // the separator
    rows.push_back(std::move(row));
  }
  auto decoded = session::decode_emergency_log(std::move(rows));
  if (!decoded) (void)session::display(decoded.error());  // the text must be writable for any refusal
  return 0;
}
