// tovrel/session/task_port.cpp — lane claims, releases and ticket checks.
#include "tovrel/session/task_port.h"

#include <limits>
#include <random>

#include "platform/base/error.h"

namespace tovrel::session {

namespace {

LaneHashKeys draw_hash_keys() {
  std::random_device device;
  auto draw64 = [&device] {
    return (static_cast<std::uint64_t>(device()) << 32) | static_cast<std::uint64_t>(device());
  };
  LaneHashKeys keys;
  keys.k0 = draw64();
  keys.k1 = draw64();
  return keys;
}

std::uint8_t lane_byte(TaskLane lane) { return static_cast<std::uint8_t>(lane); }

}  // namespace

std::size_t TaskPort::LaneHash::operator()(std::uint8_t lane) const {
  // A keyed finaliser is plenty: the table never holds more than nine lanes,
  // so the keys only keep bucket layouts from being shared between sessions.
  std::uint64_t h = (static_cast<std::uint64_t>(lane) ^ keys.k0) * 0x9e3779b97f4a7c15ULL;
  h ^= h >> 32;
  h ^= keys.k1;
  h *= 0xbf58476d1ce4e5b9ULL;
  h ^= h >> 29;
  return static_cast<std::size_t>(h);
}

TaskPort::TaskPort() : TaskPort(draw_hash_keys()) {}

TaskPort::TaskPort(LaneHashKeys keys, std::uint64_t last_generation)
    : lanes_(kTaskLaneCount, LaneHash{keys}), last_generation_(last_generation) {}

std::uint64_t TaskPort::next_generation() {
  // Generation 0 is never handed out, so after the largest value comes 1.
  last_generation_ = last_generation_ == std::numeric_limits<std::uint64_t>::max() ? 1 : last_generation_ + 1;
  return last_generation_;
}

TaskClaim TaskPort::begin(std::uint64_t session_id, TaskLane lane, std::uint64_t owner) {
  if (auto it = lanes_.find(lane_byte(lane)); it != lanes_.end()) {
    if (it->second.owner == owner) return TaskAlreadyRunning{};
    return TaskHeldByOther{};
  }
  const std::uint64_t generation = next_generation();
  lanes_.emplace(lane_byte(lane), HeldTask{owner, generation});
  const TaskLaneSpec& spec = task_lane_spec(lane);
  return TaskStarted{TaskTicket{
      .budget = spec.budget,
      .session_id = session_id,
      .generation = generation,
      .task_class = spec.task_class,
      .lane = lane,
  }};
}

std::optional<HeldTask> TaskPort::release(TaskLane lane) {
  auto it = lanes_.find(lane_byte(lane));
  if (it == lanes_.end()) return std::nullopt;
  HeldTask removed = it->second;
  lanes_.erase(it);
  return removed;
}

bool TaskPort::is_current(const TaskTicket& ticket, std::uint64_t session_id) const {
  if (ticket.session_id != session_id) return false;
  auto it = lanes_.find(lane_byte(ticket.lane));
  return it != lanes_.end() && it->second.generation == ticket.generation;
}

bool TaskPort::complete_ticket(const TaskTicket& ticket, std::uint64_t session_id) {
  if (!is_current(ticket, session_id)) return false;
  lanes_.erase(lane_byte(ticket.lane));
  return true;
}

TaskTicket TaskPort::restart(std::uint64_t session_id, TaskLane lane, std::uint64_t owner) {
  release(lane);
  TaskClaim claim = begin(session_id, lane, owner);
  const TaskTicket* ticket = started_ticket(claim);
  if (ticket == nullptr) {
    platform::base::fatal("internal error: entered unreachable code: cancelled task slot must accept replacement");
  }
  return *ticket;
}

std::optional<HeldTask> TaskPort::held(TaskLane lane) const {
  auto it = lanes_.find(lane_byte(lane));
  if (it == lanes_.end()) return std::nullopt;
  return it->second;
}

}  // namespace tovrel::session
