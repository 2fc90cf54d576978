// brelo/storage_sqlite/product_database.h — the product database service.
//
// One writer thread ("brelo-sqlite-writer", 1 MiB stack) owns the only
// connection to brelo-product.sqlite3; everything else queues jobs on a
// bounded queue (64) and awaits a one-shot reply:
//
//   PLATFORM_TRY(ProductDatabase db, ProductDatabase::open(dir / "brelo-product.sqlite3"));
//   auto n = co_await db.call<std::int64_t>([](WriterContext& ctx)
//       -> std::expected<std::int64_t, DatabaseWorkerError> {
//     PLATFORM_TRY(auto stmt, ctx.db.prepare("SELECT COUNT(*) FROM tags"));
//     PLATFORM_TRY_VOID(stmt.step());
//     return stmt.column_int64(0);
//   });
//
// The handle is cheap to copy; the queue closes when the last copy goes, and
// the writer thread then drains what was queued and ends by itself.
// Tests inject the clock and the id source through ProductDatabase::Options.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

#include "brelo/core/ids.h"
#include "brelo/storage_sqlite/database_error.h"
#include "brelo/storage_sqlite/writer_context.h"
#include "platform/async/channel.h"
#include "platform/async/oneshot.h"
#include "platform/async/task.h"
#include "platform/base/poison.h"

namespace brelo::storage_sqlite {

inline constexpr std::string_view kProductDatabaseFile = "brelo-product.sqlite3";
inline constexpr std::string_view kWriterThreadName = "brelo-sqlite-writer";
inline constexpr std::size_t kWriterStackSize = 1 << 20;
inline constexpr std::size_t kJobQueueCapacity = 64;

// The workspace and knowledge base the user works in.
struct WorkspaceScope {
  core::WorkspaceId workspace_id = core::kFirstWorkspaceId;
  core::KnowledgeBaseId knowledge_base_id = core::kFirstKnowledgeBaseId;
  friend bool operator==(const WorkspaceScope&, const WorkspaceScope&) = default;
};

// A job for the writer thread: run at most once with the writer's context.
using DatabaseJob = std::move_only_function<void(WriterContext&)>;

class ProductDatabase {
 public:
  struct Options {
    const platform::base::Clock* clock = nullptr;  // null: the system clock
    platform::base::IdSource* ids = nullptr;       // null: the system id source
    core::AccountId account_id = core::kLocalAccountId;
    WorkspaceScope scope;
  };

  // Opens (creating and migrating) the file on a new writer thread; blocks
  // until the thread reports.
  [[nodiscard]] static std::expected<ProductDatabase, DatabaseWorkerError> open(const std::filesystem::path& path);
  [[nodiscard]] static std::expected<ProductDatabase, DatabaseWorkerError> open(const std::filesystem::path& path,
                                                                                Options options);

  // Queues `body` and awaits its result. A closed queue or a dropped reply
  // gives WorkerStopped. When the awaiting task is abandoned before the job
  // runs, the job runs no statement.
  template <class R, class Body>
  platform::async::Task<std::expected<R, DatabaseWorkerError>> call(Body body) const;

  // Copies of the scope (read lock) and its writers (write lock). A poisoned
  // lock stops the program with "workspace scope poisoned".
  WorkspaceScope scope() const;
  void set_scope(const WorkspaceScope& scope) const;

  const core::AccountId& account_id() const { return shared_->account_id; }
  platform::base::IdSource& ids() const { return *shared_->ids; }
  const platform::base::Clock& clock() const { return *shared_->clock; }

 private:
  struct Shared {
    platform::async::Sender<DatabaseJob> queue;
    platform::base::PoisonRwLock<WorkspaceScope> scope{"workspace scope poisoned"};
    core::AccountId account_id;
    const platform::base::Clock* clock;
    platform::base::IdSource* ids;
  };
  explicit ProductDatabase(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

  template <class R>
  static platform::async::Task<std::expected<R, DatabaseWorkerError>> await_job(
      std::shared_ptr<Shared> shared, std::unique_ptr<DatabaseJob> job,
      std::unique_ptr<platform::async::oneshot::Receiver<std::expected<R, DatabaseWorkerError>>> reply);

  std::shared_ptr<Shared> shared_;
};

// The job is built outside any coroutine frame: g++ 12 mishandles lambdas
// that live as by-value coroutine parameters, so only the finished
// DatabaseJob and the reply's receiving end enter the awaiting frame.
// g++ 12 reports a false -Wmaybe-uninitialized inside std::expected when the
// reply value moves through the one-shot's SendError.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
template <class R, class Body>
platform::async::Task<std::expected<R, DatabaseWorkerError>> ProductDatabase::call(Body body) const {
  namespace pa = platform::async;
  using Result = std::expected<R, DatabaseWorkerError>;
  auto [reply_tx, reply_rx] = pa::oneshot::channel<Result>();
  DatabaseJob job = [body = std::move(body), reply = std::move(reply_tx)](WriterContext& ctx) mutable {
    // A caller that stopped waiting gets nothing run on its behalf.
    if (reply.is_closed()) return;
    Result result = body(ctx);
    (void)reply.send(std::move(result));
  };
  return await_job<R>(shared_, std::make_unique<DatabaseJob>(std::move(job)),
                      std::make_unique<pa::oneshot::Receiver<Result>>(std::move(reply_rx)));
}
#pragma GCC diagnostic pop

template <class R>
platform::async::Task<std::expected<R, DatabaseWorkerError>> ProductDatabase::await_job(
    std::shared_ptr<Shared> shared, std::unique_ptr<DatabaseJob> job,
    std::unique_ptr<platform::async::oneshot::Receiver<std::expected<R, DatabaseWorkerError>>> reply) {
  auto sent = co_await shared->queue.send(std::move(*job));
  if (!sent) co_return std::unexpected(DatabaseWorkerError::worker_stopped());
  auto answer = co_await reply->recv();
  if (!answer) co_return std::unexpected(DatabaseWorkerError::worker_stopped());
  co_return std::move(*answer);
}

}  // namespace brelo::storage_sqlite
