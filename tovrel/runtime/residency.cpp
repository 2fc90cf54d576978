#include "tovrel/runtime/residency.h"

#include <algorithm>

#include "platform/base/saturating.h"

namespace tovrel::runtime {

using platform::base::saturating_add;
using platform::base::saturating_sub;

void PayloadResidency::record_resident(SharedResidentPayload handle, std::uint64_t estimated) {
  const BlockId b = handle->block_id;
  const bool was_resident = resident.contains(b);
  in_flight_ids.erase(b);
  in_flight.erase(b);
  clear_missing(b);
  auto [it, inserted] = estimated_bytes.try_emplace(b, estimated);
  if (!inserted) {
    total_estimated_bytes = saturating_sub(total_estimated_bytes, it->second);
    it->second = estimated;
  }
  total_estimated_bytes = saturating_add(total_estimated_bytes, estimated);
  forget_pending(b);
  resident.insert_or_assign(b, std::move(handle));
  if (!was_resident) residency_version = saturating_add<std::uint64_t>(residency_version, 1);
  touch(b);
}

bool PayloadResidency::remove_resident(BlockId id) {
  if (resident.erase(id) == 0) return false;
  if (auto it = estimated_bytes.find(id); it != estimated_bytes.end()) {
    total_estimated_bytes = saturating_sub(total_estimated_bytes, it->second);
    estimated_bytes.erase(it);
  }
  if (auto it = last_touch.find(id); it != last_touch.end()) {
    eviction_order.erase({it->second, id});
    last_touch.erase(it);
  }
  residency_version = saturating_add<std::uint64_t>(residency_version, 1);
  return true;
}

void PayloadResidency::touch(BlockId id) {
  if (!resident.contains(id)) return;
  touch_tick = saturating_add<std::uint64_t>(touch_tick, 1);
  auto [it, inserted] = last_touch.try_emplace(id, touch_tick);
  if (!inserted) {
    eviction_order.erase({it->second, id});
    it->second = touch_tick;
  }
  eviction_order.insert({touch_tick, id});
}

bool PayloadResidency::clear_missing(BlockId id) {
  const bool had = missing_reasons.erase(id) + miss_counts.erase(id) > 0;
  if (!missing_order.empty()) std::erase(missing_order, id);
  return had;
}

void PayloadResidency::forget_pending(BlockId id) {
  pending_ids.erase(id);
  if (pending_ids.empty()) pending_order.clear();
}

void PayloadResidency::mark_in_flight(BlockId id, std::uint64_t generation, PayloadRequestKind kind) {
  in_flight_ids.insert(id);
  in_flight.insert_or_assign(id, std::pair{generation, kind});
}

bool PayloadResidency::finish_in_flight(BlockId id, std::uint64_t generation) {
  auto it = in_flight.find(id);
  if (it == in_flight.end() || it->second.first != generation) return false;
  in_flight.erase(it);
  in_flight_ids.erase(id);
  return true;
}

void PayloadResidency::cancel_generation(std::uint64_t generation) {
  std::erase_if(in_flight, [&](const auto& e) {
    if (e.second.first != generation) return false;
    in_flight_ids.erase(e.first);
    return true;
  });
}

bool PayloadResidency::evict_one_missing(BlockId protect) {
  while (!missing_order.empty()) {
    const BlockId front = missing_order.front();
    missing_order.pop_front();
    if (front == protect) continue;
    if (missing_reasons.erase(front) > 0) {
      miss_counts.erase(front);
      return true;
    }
  }
  for (const auto& [id, reason] : missing_reasons) {
    if (id == protect) continue;
    const BlockId victim = id;
    missing_reasons.erase(victim);
    miss_counts.erase(victim);
    std::erase(missing_order, victim);
    return true;
  }
  return false;
}

void PayloadResidency::record_missing(BlockId id) {
  in_flight_ids.erase(id);
  in_flight.erase(id);
  if (!missing_reasons.contains(id)) {
    while (missing_reasons.size() >= kMissingReasonLimit && evict_one_missing(id)) {
    }
  }
  std::erase(missing_order, id);
  missing_order.push_back(id);
  missing_reasons.insert_or_assign(id, std::string(kPayloadMissingReason));
  while (missing_reasons.size() > kMissingReasonLimit && evict_one_missing(id)) {
  }
  auto& count = miss_counts[id];
  if (count < 255) ++count;
}

}  // namespace tovrel::runtime
