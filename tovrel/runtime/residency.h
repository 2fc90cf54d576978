// tovrel/runtime/residency.h — which block payloads are in memory, and why not.
//
// The structure of a document is always whole; payloads come and go. The
// residency keeps the resident handles with byte estimates and a running
// total, a least-recently-used order for eviction, the requests in flight and
// the blocks storage failed to deliver (bounded to 4096, oldest out first).
//
//   res.record_resident(handle, 512);     // joins the resident set, touched last
//   res.eviction_order.begin()->second    // the least recently used block
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "tovrel/core/block_records.h"
#include "tovrel/runtime/height_index.h"

namespace tovrel::runtime {

// One block's loaded payload; shared by the runtime, projections and snapshots
// and never changed while shared (a change installs a new handle).
using ResidentPayload = core::BlockPayloadRecord;
using SharedResidentPayload = std::shared_ptr<const ResidentPayload>;

enum class PayloadRequestKind : std::uint8_t { Prefetch, Window, ColdStart };

inline constexpr std::size_t kMissingReasonLimit = 4096;
inline constexpr std::string_view kPayloadMissingReason = "payload missing from store";

struct PayloadResidency {
  std::unordered_map<BlockId, SharedResidentPayload> resident;
  std::unordered_set<BlockId> in_flight_ids;
  std::unordered_map<BlockId, std::pair<std::uint64_t, PayloadRequestKind>> in_flight;
  std::unordered_map<BlockId, std::string> missing_reasons;
  std::deque<BlockId> missing_order;
  std::unordered_map<BlockId, std::uint8_t> miss_counts;
  std::unordered_map<BlockId, std::uint64_t> loaded_versions;
  std::unordered_map<BlockId, std::uint64_t> last_touch;
  std::unordered_map<BlockId, std::uint64_t> estimated_bytes;
  std::unordered_set<BlockId> pending_ids;
  std::deque<BlockId> pending_order;
  std::uint64_t window_start = 0;
  std::uint64_t window_len = 0;
  std::set<std::pair<std::uint64_t, BlockId>> eviction_order;
  std::uint64_t touch_tick = 0;
  std::uint64_t total_estimated_bytes = 0;
  std::uint64_t residency_version = 0;
  std::optional<std::pair<std::uint64_t, BlockId>> eviction_cursor;

  const ResidentPayload* get(BlockId id) const {
    if (resident.empty()) return nullptr;
    auto it = resident.find(id);
    return it == resident.end() ? nullptr : it->second.get();
  }
  bool is_resident(BlockId id) const { return get(id) != nullptr; }

  void record_resident(SharedResidentPayload handle, std::uint64_t estimated);
  // Drops a resident block (deletion or eviction): its estimate leaves the total.
  bool remove_resident(BlockId id);
  void touch(BlockId id);
  bool clear_missing(BlockId id);
  void record_loaded_version(BlockId id, std::uint64_t version) { loaded_versions.insert_or_assign(id, version); }
  void forget_pending(BlockId id);
  // The next (touch tick, block) to evict: the least recently used, or the
  // first after `eviction_cursor` when an eviction pass left one.
  std::optional<std::pair<std::uint64_t, BlockId>> next_eviction_candidate() const {
    auto it = eviction_cursor ? eviction_order.upper_bound(*eviction_cursor) : eviction_order.begin();
    if (it == eviction_order.end()) return std::nullopt;
    return *it;
  }

  void mark_in_flight(BlockId id, std::uint64_t generation, PayloadRequestKind kind);
  bool finish_in_flight(BlockId id, std::uint64_t generation);
  void cancel_generation(std::uint64_t generation);
  void record_missing(BlockId id);

 private:
  bool evict_one_missing(BlockId protect);
};

}  // namespace tovrel::runtime
