// Crash test: a child process saves edits in a loop and is killed at random
// points; every transaction it acknowledged must be found again afterwards.
// BRELO_STORE_CRASH_KILLS sets the number of kills (200 by default).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <thread>

#include "brelo/tovrel_adapter/content_store.h"
#include "brelo/tovrel_adapter/content_store_testing.h"
#include "brelo/tovrel_adapter/storage_keys.h"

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

TEST(CrashRecoveryTest, EveryAcknowledgedTransactionSurvivesKills) {
  const char* env = std::getenv("BRELO_STORE_CRASH_KILLS");
  const int kills = env ? std::atoi(env) : 200;
  TempDir dir;
  { open_store(dir.file()); }  // create and migrate once
  std::mt19937 rng(12345);
  std::set<std::uint64_t> acknowledged;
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
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(500, 25000)(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer exited early with " << WEXITSTATUS(status);
    std::uint64_t id = 0;
    while (::read(fds[0], &id, sizeof id) == sizeof id) acknowledged.insert(id);
    ::close(fds[0]);
  }
  ASSERT_FALSE(acknowledged.empty());

  // Recovery: the store reopens, the document loads, and each acknowledged
  // transaction is either still pending in the journal or materialised.
  auto store = open_store(dir.file());
  auto doc = store->load_document(load_request(kDoc, 4));
  ASSERT_TRUE(doc.has_value()) << display(doc.error());
  EXPECT_GT(doc->next_transaction_id, *acknowledged.rbegin());
  std::set<std::uint64_t> found;
  auto pending = store->load_pending_journal(kDoc);
  ASSERT_TRUE(pending.has_value());
  for (const auto& e : *pending) found.insert(e.transaction_id);
  auto conn = store->writer_pool().acquire();
  auto st = (*conn)->prepare("SELECT CAST(transaction_id AS INTEGER) FROM edit_transactions WHERE document_id = ?");
  ASSERT_TRUE(st->bind(1, document_key(kDoc)).has_value());
  while (*st->step() == platform::sqlite::StepResult::Row) found.insert(static_cast<std::uint64_t>(st->column_int64(0)));
  for (auto id : acknowledged) EXPECT_TRUE(found.contains(id)) << "transaction " << id << " was lost";
  // The pending tail replays in order: its transaction ids ascend.
  for (std::size_t i = 1; i < pending->size(); ++i) EXPECT_LT((*pending)[i - 1].transaction_id, (*pending)[i].transaction_id);
}

}  // namespace
}  // namespace brelo::tovrel_adapter
