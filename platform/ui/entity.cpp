#include "platform/ui/entity.h"

namespace platform::ui {

void EntityRefs::add(EntityId id) {
  std::lock_guard lock(mu_);
  counts_[id] = 1;
}

void EntityRefs::inc(EntityId id) {
  std::lock_guard lock(mu_);
  ++counts_[id];
}

void EntityRefs::dec(EntityId id) {
  std::lock_guard lock(mu_);
  auto it = counts_.find(id);
  if (it == counts_.end()) return;
  if (--it->second == 0) dropped_.push_back(id);
}

bool EntityRefs::try_upgrade(EntityId id) {
  std::lock_guard lock(mu_);
  auto it = counts_.find(id);
  if (it == counts_.end()) return false;
  ++it->second;
  return true;
}

std::vector<EntityId> EntityRefs::take_dropped() {
  std::lock_guard lock(mu_);
  std::vector<EntityId> out;
  for (EntityId id : dropped_) {
    auto it = counts_.find(id);
    if (it != counts_.end() && it->second == 0) {
      counts_.erase(it);
      out.push_back(id);
    }
  }
  dropped_.clear();
  return out;
}

std::size_t EntityRefs::strong_count(EntityId id) {
  std::lock_guard lock(mu_);
  auto it = counts_.find(id);
  return it == counts_.end() ? 0 : it->second;
}

}  // namespace platform::ui
