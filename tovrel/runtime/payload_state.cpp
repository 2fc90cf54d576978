// The payload part's own steps: which payloads to ask for, and settling what
// the loads deliver against the generation of the latest request.
#include "tovrel/runtime/payload_state.h"

namespace tovrel::runtime {

std::optional<PayloadWindowPlan> PayloadState::plan_window(const std::vector<BlockId>& candidates, std::uint64_t start,
                                                           std::uint64_t end) {
  std::vector<BlockId> load;
  for (BlockId id : candidates) {
    if (residency_.is_resident(id)) continue;
    if (auto it = residency_.in_flight.find(id);
        it != residency_.in_flight.end() && it->second.second != PayloadRequestKind::Prefetch) {
      continue;
    }
    if (auto it = residency_.miss_counts.find(id); it != residency_.miss_counts.end() && it->second >= 3) continue;
    load.push_back(id);
  }
  for (BlockId id : candidates) residency_.touch(id);
  if (load.empty()) return std::nullopt;
  const std::uint64_t g = next_request_generation();
  for (BlockId id : load) residency_.mark_in_flight(id, g, PayloadRequestKind::Window);
  return PayloadWindowPlan{std::move(load), g, start, end};
}

GenerationMismatch PayloadState::settle_load(PayloadLoadResult result, bool skip_miss_counting) {
  const std::uint64_t c = request_generation_;
  const std::uint64_t g = result.generation;
  for (auto& [handle, bytes] : result.loaded) {
    const BlockId id = handle->block_id;
    if (!residency_.finish_in_flight(id, g)) continue;  // superseded: released unused
    const std::uint64_t version = handle->content_version;
    residency_.record_resident(std::move(handle), bytes);
    residency_.record_loaded_version(id, version);
  }
  for (BlockId id : result.missing) {
    const bool finished = residency_.finish_in_flight(id, g);
    if (finished && !skip_miss_counting) residency_.record_missing(id);
  }
  if (c == g) return std::nullopt;
  return std::pair{c, g};
}

GenerationMismatch PayloadState::cancel_load(const std::vector<BlockId>& ids, std::uint64_t generation) {
  for (BlockId id : ids) residency_.finish_in_flight(id, generation);
  if (request_generation_ == generation) return std::nullopt;
  return std::pair{request_generation_, generation};
}

std::uint64_t PayloadState::changed_count() const {
  std::uint64_t n = 0;
  for (const auto& [id, handle] : residency_.resident) {
    auto it = residency_.loaded_versions.find(id);
    if (it == residency_.loaded_versions.end() || it->second != handle->content_version) ++n;
  }
  return n;
}

}  // namespace tovrel::runtime
