// tovrel/session/task_port.h — the lanes of an editor session's background work.
//
// Each kind of background work (a payload load, a history hydration, an undo
// blob write, a save, a flush, an AI request) has a fixed lane. Its starter
// claims the lane and gets a ticket; the ticket travels with the work and
// comes back with the result, and the result is applied only while the ticket
// is still current. Cancelling never stops running work: it releases the lane
// so that the late result is refused.
//
//   TaskPort port;
//   TaskClaim claim = port.begin(session_id, TaskLane::StorageSave, 0);
//   if (const TaskTicket* t = started_ticket(claim)) { ... hand *t to the job ... }
//   // later, back on the UI thread with the job's result:
//   if (port.complete_ticket(ticket, session_id)) { ... apply ... } else { ... drop ... }
//
// The port has no guard of its own: the session calls it only while holding
// its exclusive access, and answers the busy ProtocolError
// (tovrel/editor_protocol/protocol_error.h) itself when it is in use.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace tovrel::session {

// The lane numbers are stable: tickets carry them as one byte.
enum class TaskLane : std::uint8_t {
  PayloadWindow = 0,
  PayloadPrefetch = 1,
  SelectionPayloads = 2,
  HistoryHydration = 3,
  UndoBlobWrite = 4,
  UndoBlobCleanup = 5,
  StorageSave = 6,
  StorageFlush = 7,
  AiRequest = 8,
};
inline constexpr std::size_t kTaskLaneCount = 9;

// What is fixed per lane: the time-out its work runs under (whole seconds)
// and the class byte every ticket of the lane carries.
struct TaskLaneSpec {
  TaskLane lane;
  std::string_view name;
  std::chrono::seconds budget;
  std::uint8_t task_class;
};
inline constexpr std::array<TaskLaneSpec, kTaskLaneCount> kTaskLanes = {{
    {TaskLane::PayloadWindow, "PayloadWindow", std::chrono::seconds(15), 1},
    {TaskLane::PayloadPrefetch, "PayloadPrefetch", std::chrono::seconds(15), 2},
    {TaskLane::SelectionPayloads, "SelectionPayloads", std::chrono::seconds(15), 1},
    {TaskLane::HistoryHydration, "HistoryHydration", std::chrono::seconds(30), 0},
    {TaskLane::UndoBlobWrite, "UndoBlobWrite", std::chrono::seconds(30), 2},
    {TaskLane::UndoBlobCleanup, "UndoBlobCleanup", std::chrono::seconds(30), 2},
    {TaskLane::StorageSave, "StorageSave", std::chrono::seconds(30), 2},
    {TaskLane::StorageFlush, "StorageFlush", std::chrono::seconds(30), 2},
    {TaskLane::AiRequest, "AiRequest", std::chrono::seconds(120), 0},
}};

constexpr const TaskLaneSpec& task_lane_spec(TaskLane lane) { return kTaskLanes[static_cast<std::size_t>(lane)]; }

// Handed out when a lane is claimed; a plain value that may cross threads.
struct TaskTicket {
  std::chrono::nanoseconds budget{0};  // the lane's time budget
  std::uint64_t session_id = 0;        // the session whose port issued it
  std::uint64_t generation = 0;        // the generation recorded for this claim
  std::uint8_t task_class = 0;         // the lane's class
  TaskLane lane = TaskLane::PayloadWindow;

  friend bool operator==(const TaskTicket&, const TaskTicket&) = default;
};

// The answers of TaskPort::begin.
struct TaskStarted {  // the lane was free and is now held by this claim
  TaskTicket ticket;
  friend bool operator==(const TaskStarted&, const TaskStarted&) = default;
};
struct TaskAlreadyRunning {  // held by a claim with the same owner value
  friend bool operator==(const TaskAlreadyRunning&, const TaskAlreadyRunning&) = default;
};
struct TaskHeldByOther {  // held by a claim with another owner value
  friend bool operator==(const TaskHeldByOther&, const TaskHeldByOther&) = default;
};
using TaskClaim = std::variant<TaskStarted, TaskAlreadyRunning, TaskHeldByOther>;

// The ticket of a Started claim; null for a refusal.
inline const TaskTicket* started_ticket(const TaskClaim& claim) {
  const auto* started = std::get_if<TaskStarted>(&claim);
  return started ? &started->ticket : nullptr;
}

// A held lane: who claimed it and the generation of that claim.
struct HeldTask {
  std::uint64_t owner = 0;
  std::uint64_t generation = 0;
  friend bool operator==(const HeldTask&, const HeldTask&) = default;
};

// The per-port keys of the lane table's hash, drawn at random for each port
// so that no two sessions share a bucket layout.
struct LaneHashKeys {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
  friend bool operator==(const LaneHashKeys&, const LaneHashKeys&) = default;
};

class TaskPort {
 public:
  // An empty port with freshly drawn hashing keys.
  TaskPort();
  // An empty port with the given keys and generation counter; tests use the
  // counter to reach the wrap without billions of claims.
  explicit TaskPort(LaneHashKeys keys, std::uint64_t last_generation = 0);

  // Claims `lane` for `owner` on behalf of session `session_id`. A held lane
  // is left as it is (AlreadyRunning for the same owner, HeldByOther
  // otherwise); a free one takes the next generation, which is never 0.
  [[nodiscard]] TaskClaim begin(std::uint64_t session_id, TaskLane lane, std::uint64_t owner);

  // Frees `lane` without a ticket; answers what held it, if anything. A
  // result of the released claim is no longer current.
  std::optional<HeldTask> release(TaskLane lane);

  // Whether a result carrying `ticket` still belongs to the claim holding its
  // lane in the port of session `session_id`: same session, lane held, same
  // generation. The owner is not compared.
  [[nodiscard]] bool is_current(const TaskTicket& ticket, std::uint64_t session_id) const;

  // The completion of a result: a current ticket frees its lane and answers
  // true; any other changes nothing and answers false.
  [[nodiscard]] bool complete_ticket(const TaskTicket& ticket, std::uint64_t session_id);

  // Cancels whatever holds `lane` and claims it anew for `owner` (the AI
  // request lane: a new request replaces the one in flight, whose late result
  // is then refused). Stops the program if the freed lane refuses the claim.
  [[nodiscard]] TaskTicket restart(std::uint64_t session_id, TaskLane lane, std::uint64_t owner);

  // What holds `lane`, if anything.
  [[nodiscard]] std::optional<HeldTask> held(TaskLane lane) const;
  [[nodiscard]] std::size_t held_count() const { return lanes_.size(); }
  // The last generation handed out (0 before the first claim).
  [[nodiscard]] std::uint64_t last_generation() const { return last_generation_; }
  [[nodiscard]] LaneHashKeys hash_keys() const { return lanes_.hash_function().keys; }

 private:
  struct LaneHash {
    LaneHashKeys keys;
    std::size_t operator()(std::uint8_t lane) const;
  };

  std::uint64_t next_generation();

  std::unordered_map<std::uint8_t, HeldTask, LaneHash> lanes_;
  std::uint64_t last_generation_ = 0;
};

}  // namespace tovrel::session
