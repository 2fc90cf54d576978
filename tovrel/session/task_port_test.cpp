// Lane claims, completions, releases and restarts of the task port, driven
// as one script so that each step sees the lane table the earlier ones left.
#include "tovrel/session/task_port.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace tovrel::session {
namespace {

constexpr std::uint64_t kSession = 7;

enum class Op { Begin, Release, Complete, Restart };
enum class Want { Started, AlreadyRunning, HeldByOther, Current, NotCurrent, Released, Free };

struct Step {
  std::string_view what;
  Op op;
  TaskLane lane;            // Begin, Release, Restart
  std::uint64_t owner;      // Begin, Restart: the claimant; Release: the owner expected back
  int ticket_of;            // Complete: the step whose ticket comes back
  Want want;
  std::uint64_t generation; // Started, Released: the generation expected
};

TEST(TaskPortTest, ClaimsCompletionsReleasesAndRestartsFollowTheLaneTable) {
  using L = TaskLane;
  const std::vector<Step> script = {
      {"free lane starts", Op::Begin, L::StorageSave, 0, -1, Want::Started, 1},
      {"same owner again", Op::Begin, L::StorageSave, 0, -1, Want::AlreadyRunning, 0},
      {"other owner", Op::Begin, L::StorageSave, 9, -1, Want::HeldByOther, 0},
      {"refusals did not move the counter", Op::Begin, L::StorageFlush, 0, -1, Want::Started, 2},
      {"current completion", Op::Complete, L::StorageSave, 0, 0, Want::Current, 0},
      {"same ticket twice", Op::Complete, L::StorageSave, 0, 0, Want::NotCurrent, 0},
      {"completed lane is free again", Op::Begin, L::StorageSave, 5, -1, Want::Started, 3},
      {"older generation after re-claim", Op::Complete, L::StorageSave, 0, 0, Want::NotCurrent, 0},
      {"stale completion left the claim held", Op::Release, L::StorageSave, 5, -1, Want::Released, 3},
      {"release of a free lane", Op::Release, L::StorageSave, 0, -1, Want::Free, 0},
      {"released lane", Op::Complete, L::StorageSave, 0, 6, Want::NotCurrent, 0},
      {"ai request", Op::Begin, L::AiRequest, 40, -1, Want::Started, 4},
      {"restart cancels the holder", Op::Restart, L::AiRequest, 41, -1, Want::Started, 5},
      {"cancelled request", Op::Complete, L::AiRequest, 0, 11, Want::NotCurrent, 0},
      {"replacement request", Op::Complete, L::AiRequest, 0, 12, Want::Current, 0},
      {"restart of a free lane", Op::Restart, L::AiRequest, 42, -1, Want::Started, 6},
      {"other lanes untouched", Op::Complete, L::StorageFlush, 0, 3, Want::Current, 0},
      {"restart while held", Op::Restart, L::AiRequest, 42, -1, Want::Started, 7},
      {"only the last restart is held", Op::Release, L::AiRequest, 42, -1, Want::Released, 7},
  };

  TaskPort port;
  std::vector<std::optional<TaskTicket>> tickets;
  for (const Step& step : script) {
    SCOPED_TRACE(step.what);
    std::optional<TaskTicket> issued;
    switch (step.op) {
      case Op::Begin: {
        TaskClaim claim = port.begin(kSession, step.lane, step.owner);
        if (step.want == Want::Started) {
          ASSERT_NE(started_ticket(claim), nullptr);
          issued = *started_ticket(claim);
        } else if (step.want == Want::AlreadyRunning) {
          EXPECT_TRUE(std::holds_alternative<TaskAlreadyRunning>(claim));
        } else {
          EXPECT_TRUE(std::holds_alternative<TaskHeldByOther>(claim));
        }
        break;
      }
      case Op::Restart:
        issued = port.restart(kSession, step.lane, step.owner);
        break;
      case Op::Release: {
        std::optional<HeldTask> removed = port.release(step.lane);
        if (step.want == Want::Released) {
          EXPECT_EQ(removed, (HeldTask{step.owner, step.generation}));
        } else {
          EXPECT_EQ(removed, std::nullopt);
        }
        EXPECT_EQ(port.held(step.lane), std::nullopt);
        break;
      }
      case Op::Complete: {
        const TaskTicket ticket = tickets.at(static_cast<std::size_t>(step.ticket_of)).value();
        EXPECT_EQ(port.is_current(ticket, kSession), step.want == Want::Current);
        EXPECT_EQ(port.complete_ticket(ticket, kSession), step.want == Want::Current);
        if (step.want == Want::Current) {
          EXPECT_EQ(port.held(ticket.lane), std::nullopt);
        }
        break;
      }
    }
    if (issued) {
      EXPECT_EQ(issued->generation, step.generation);
      EXPECT_EQ(issued->session_id, kSession);
      EXPECT_EQ(issued->lane, step.lane);
      EXPECT_EQ(port.held(step.lane), (HeldTask{step.owner, step.generation}));
      EXPECT_EQ(port.last_generation(), step.generation);
    }
    tickets.push_back(issued);
  }
  EXPECT_EQ(port.held_count(), 0u);
  EXPECT_EQ(port.last_generation(), 7u);
}

TEST(TaskPortTest, TicketOfAnotherSessionIsNeverCurrent) {
  // A document closed and reopened gets a new session whose port hands out
  // the same lane and generation; the old session's late result must not land.
  TaskPort closed;
  TaskPort reopened;
  const TaskTicket old_ticket = *started_ticket(closed.begin(1, TaskLane::HistoryHydration, 3));
  const TaskTicket new_ticket = *started_ticket(reopened.begin(2, TaskLane::HistoryHydration, 3));
  ASSERT_EQ(old_ticket.generation, new_ticket.generation);

  EXPECT_FALSE(reopened.is_current(old_ticket, 2));
  EXPECT_FALSE(reopened.complete_ticket(old_ticket, 2));
  EXPECT_EQ(reopened.held(TaskLane::HistoryHydration), (HeldTask{3, new_ticket.generation}));
  EXPECT_TRUE(reopened.complete_ticket(new_ticket, 2));
}

TEST(TaskPortTest, TicketIsCheckedAgainstItsOwnLane) {
  // A generation held by one lane does not make a ticket of another lane
  // current.
  TaskPort port;
  TaskTicket ticket = *started_ticket(port.begin(kSession, TaskLane::SelectionPayloads, 11));
  TaskTicket other_lane = ticket;
  other_lane.lane = TaskLane::PayloadWindow;
  EXPECT_FALSE(port.complete_ticket(other_lane, kSession));
  EXPECT_TRUE(port.complete_ticket(ticket, kSession));
}

TEST(TaskPortTest, GenerationWrapsToOneNeverZero) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  TaskPort port(LaneHashKeys{1, 2}, kMax - 1);
  const TaskTicket last = *started_ticket(port.begin(kSession, TaskLane::UndoBlobWrite, 0));
  const TaskTicket wrapped = *started_ticket(port.begin(kSession, TaskLane::UndoBlobCleanup, 0));
  const TaskTicket after = port.restart(kSession, TaskLane::AiRequest, 1);
  EXPECT_EQ(last.generation, kMax);
  EXPECT_EQ(wrapped.generation, 1u);
  EXPECT_EQ(after.generation, 2u);
  EXPECT_TRUE(port.complete_ticket(last, kSession));
  EXPECT_TRUE(port.complete_ticket(wrapped, kSession));
}

TEST(TaskPortTest, EachLaneCarriesItsBudgetAndClass) {
  struct Row {
    TaskLane lane;
    std::uint8_t number;
    std::int64_t seconds;
    std::uint8_t task_class;
  };
  const Row rows[] = {
      {TaskLane::PayloadWindow, 0, 15, 1},    {TaskLane::PayloadPrefetch, 1, 15, 2},
      {TaskLane::SelectionPayloads, 2, 15, 1}, {TaskLane::HistoryHydration, 3, 30, 0},
      {TaskLane::UndoBlobWrite, 4, 30, 2},    {TaskLane::UndoBlobCleanup, 5, 30, 2},
      {TaskLane::StorageSave, 6, 30, 2},      {TaskLane::StorageFlush, 7, 30, 2},
      {TaskLane::AiRequest, 8, 120, 0},
  };
  TaskPort port;
  for (const Row& row : rows) {
    SCOPED_TRACE(task_lane_spec(row.lane).name);
    EXPECT_EQ(static_cast<std::uint8_t>(row.lane), row.number);
    const TaskTicket ticket = *started_ticket(port.begin(kSession, row.lane, 0));
    EXPECT_EQ(ticket.budget, std::chrono::seconds(row.seconds));
    EXPECT_EQ(ticket.task_class, row.task_class);
    EXPECT_EQ(ticket.lane, row.lane);
  }
  EXPECT_EQ(port.held_count(), kTaskLaneCount);
}

TEST(TaskPortTest, EachPortDrawsItsOwnHashingKeys) {
  TaskPort a;
  TaskPort b;
  EXPECT_NE(a.hash_keys(), b.hash_keys());
  EXPECT_NE(a.hash_keys(), LaneHashKeys{});
  EXPECT_EQ(TaskPort(LaneHashKeys{3, 4}).hash_keys(), (LaneHashKeys{3, 4}));
}

}  // namespace
}  // namespace tovrel::session
