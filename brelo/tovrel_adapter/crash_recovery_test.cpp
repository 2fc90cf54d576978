// Crash test: a child process saves edits in a loop and is killed at random
// points while it is acknowledging writes; after every kill the store must
// reopen cleanly and hold every transaction the child ever acknowledged.
// BRELO_STORE_CRASH_KILLS sets the number of kills (80 by default).
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <thread>

#include "brelo/tovrel_adapter/content_store.h"
#include "brelo/tovrel_adapter/content_store_testing.h"
#include "brelo/tovrel_adapter/storage_keys.h"
#include "brelo/tovrel_adapter/validation.h"

namespace brelo::tovrel_adapter {
namespace {

using namespace testing;

constexpr std::uint64_t kDoc = 11;

// The child: load (continuing the transaction ids), then for ever append one
// transaction, acknowledge it on `ack_fd`, save it with a changed payload and
// prune, as the editor session does.
[[noreturn]] void run_writer(const std::filesystem::path& file, int ack_fd) {
  auto store = open_content_store(ContentStoreConfig::for_file(file));
  if (!store) _exit(2);
  auto doc = (*store)->load_document(load_request(kDoc, 1));
  if (!doc) _exit(3);
  // As the session's cold start does, the pending tail is replayed and its
  // transactions travel with the first save, which materialises them.
  auto pending = (*store)->load_pending_journal(kDoc);
  if (!pending) _exit(8);
  std::vector<EditTransaction> carried;
  for (const auto& e : *pending) carried.push_back(make_transaction(e.transaction_id));
  std::uint64_t next = doc->next_transaction_id;
  for (std::uint64_t n = 0;; ++n) {
    auto tx = make_transaction(next);
    std::vector<EditTransaction> batch = std::move(carried);
    carried.clear();
    batch.push_back(tx);
    auto appended = (*store)->append_journal(kDoc, batch);
    if (!appended) _exit(4);
    if (::write(ack_fd, &next, sizeof next) != sizeof next) _exit(5);
    DocumentSaveRequest save;
    save.document_id = kDoc;
    save.structure_version = 1;
    save.records = {make_record(1), make_record(2 + n % 3)};
    save.payloads = {make_payload(1, "edit " + std::to_string(next), next + 1), make_payload(2 + n % 3, "b")};
    save.transactions = std::move(batch);
    if (!(*store)->write_document_structure(std::move(save))) _exit(6);
    if (appended->last_journal_id && !(*store)->prune_journal(kDoc, static_cast<std::uint64_t>(*appended->last_journal_id))) {
      _exit(7);
    }
    ++next;
  }
}

// Reopens the store as a restarted app does: it must be intact, the document
// must load, and each acknowledged transaction must be either still pending
// in the journal or materialised. Gives the number of acknowledged ids found.
std::size_t expect_recovered(const std::filesystem::path& file, const std::set<std::uint64_t>& acknowledged) {
  auto store = open_store(file);
  auto doc = store->load_document(load_request(kDoc, 4));
  EXPECT_TRUE(doc.has_value()) << display(doc.error());
  if (!doc) return 0;
  EXPECT_GT(doc->next_transaction_id, *acknowledged.rbegin());
  std::set<std::uint64_t> found;
  auto pending = store->load_pending_journal(kDoc);
  EXPECT_TRUE(pending.has_value());
  if (!pending) return 0;
  for (const auto& e : *pending) found.insert(e.transaction_id);
  // The pending tail replays in order: its transaction ids ascend.
  for (std::size_t i = 1; i < pending->size(); ++i) EXPECT_LT((*pending)[i - 1].transaction_id, (*pending)[i].transaction_id);
  auto conn = store->writer_pool().acquire();
  auto valid = validate_content_store(**conn);
  EXPECT_TRUE(valid && valid->integrity_ok && valid->foreign_key_violations == 0)
      << (valid ? to_string(*valid) : display(valid.error()));
  auto st = (*conn)->prepare("SELECT CAST(transaction_id AS INTEGER) FROM edit_transactions WHERE document_id = ?");
  EXPECT_TRUE(st->bind(1, document_key(kDoc)).has_value());
  while (*st->step() == platform::sqlite::StepResult::Row) found.insert(static_cast<std::uint64_t>(st->column_int64(0)));
  std::size_t recovered = 0;
  for (auto id : acknowledged) {
    if (found.contains(id)) ++recovered;
    else ADD_FAILURE() << "transaction " << id << " was lost";
  }
  return recovered;
}

TEST(CrashRecoveryTest, EveryAcknowledgedTransactionSurvivesKills) {
  const char* env = std::getenv("BRELO_STORE_CRASH_KILLS");
  const int kills = env ? std::atoi(env) : 80;
  // After the child's first acknowledgement it is killed at a random point of
  // this window, across the appends, saves and prunes of several writes.
  constexpr int kWindowMicros = 20000;
  TempDir dir;
  { open_store(dir.file()); }  // create and migrate once
  std::mt19937 rng(12345);
  std::set<std::uint64_t> acknowledged;
  std::size_t recovered = 0;
  for (int k = 0; k < kills; ++k) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      run_writer(dir.file(), fds[1]);
    }
    ::close(fds[1]);
    // Wait for the first acknowledgement: a kill before it would test nothing.
    pollfd ready{fds[0], POLLIN, 0};
    std::uint64_t id = 0;
    const bool acked = ::poll(&ready, 1, 30000) == 1 && ::read(fds[0], &id, sizeof id) == sizeof id;
    if (acked) {
      acknowledged.insert(id);
      std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, kWindowMicros)(rng)));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer exited early with " << WEXITSTATUS(status);
    ASSERT_TRUE(acked) << "the writer acknowledged nothing within 30 s";
    while (::read(fds[0], &id, sizeof id) == sizeof id) acknowledged.insert(id);
    ::close(fds[0]);
    recovered = expect_recovered(dir.file(), acknowledged);
    ASSERT_FALSE(HasFailure()) << "after kill " << k + 1;
  }
  std::printf("crash recovery: %d kills, %zu writes acknowledged, %zu recovered\n", kills, acknowledged.size(), recovered);
  EXPECT_EQ(recovered, acknowledged.size());
}

}  // namespace
}  // namespace brelo::tovrel_adapter
