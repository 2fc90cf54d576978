#include "brelo/storage_sqlite/product_database.h"

#include <chrono>
#include <system_error>

#include "brelo/storage_sqlite/migrations.h"
#include "platform/base/thread.h"

namespace brelo::storage_sqlite {

namespace pa = platform::async;
using platform::sqlite::Connection;
using platform::sqlite::OpenFlags;

namespace {

using StartupResult = std::expected<void, DatabaseWorkerError>;

struct WriterSetup {
  std::filesystem::path path;
  const platform::base::Clock* clock;
  platform::base::IdSource* ids;
  pa::oneshot::Sender<StartupResult> started;
  pa::Receiver<DatabaseJob> jobs;
};

[[nodiscard]] std::expected<Connection, DatabaseWorkerError> open_product_database(const std::filesystem::path& path) {
  const std::filesystem::path dir = path.parent_path();
  if (dir.empty()) return refuse("database path has no parent directory");
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    return refuse("database directory does not exist: " + dir.string());
  }
  PLATFORM_TRY(Connection db, Connection::open(path, OpenFlags::ReadWrite | OpenFlags::Create |
                                                      OpenFlags::NoMutex));
  PLATFORM_TRY_VOID(db.set_busy_timeout(std::chrono::milliseconds(5000)));
  PLATFORM_TRY_VOID(db.set_pragma("foreign_keys", "ON"));
  PLATFORM_TRY_VOID(db.set_pragma("journal_mode", "WAL"));
  PLATFORM_TRY_VOID(db.set_pragma("synchronous", "NORMAL"));
  PLATFORM_TRY_VOID(db.set_pragma("cache_size", -1024));
  PLATFORM_TRY_VOID(run_product_migrations(db));
  return db;
}

void run_writer(WriterSetup setup) {
  auto opened = open_product_database(setup.path);
  if (!opened) {
    (void)setup.started.send(std::unexpected(std::move(opened.error())));
    return;  // dropping the receiver closes the queue
  }
  Connection db = std::move(*opened);
  (void)setup.started.send(StartupResult{});
  WriterContext ctx{db, *setup.clock, *setup.ids};
  try {
    for (;;) {
      auto job = setup.jobs.recv_blocking();
      if (!job) break;  // every handle is gone and the queue is drained
      (*job)(ctx);
    }
  } catch (...) {
    // A job broke an invariant: the thread ends, the queue closes, and every
    // queued job is dropped, answering its caller with WorkerStopped.
  }
  (void)db.close();
}

}  // namespace

std::expected<ProductDatabase, DatabaseWorkerError> ProductDatabase::open(
    const std::filesystem::path& path) {
  return open(path, Options{});
}

std::expected<ProductDatabase, DatabaseWorkerError> ProductDatabase::open(
    const std::filesystem::path& path, Options options) {
  auto [started_tx, started_rx] = pa::oneshot::channel<StartupResult>();
  auto [jobs_tx, jobs_rx] = pa::channel<DatabaseJob>(kJobQueueCapacity);
  const platform::base::Clock* clock =
      options.clock != nullptr ? options.clock : &platform::base::system_clock();
  platform::base::IdSource* ids =
      options.ids != nullptr ? options.ids : &platform::base::system_id_source();

  auto thread = platform::base::Thread::spawn(
      {.name = std::string(kWriterThreadName), .stack_size = kWriterStackSize},
      [setup = std::make_shared<WriterSetup>(
           WriterSetup{path, clock, ids, std::move(started_tx), std::move(jobs_rx)})]() mutable {
        run_writer(std::move(*setup));
      });
  if (!thread) return refuse(thread.error().display());
  thread->detach();

  auto started = started_rx.recv_blocking();
  if (!started) return std::unexpected(DatabaseWorkerError::worker_stopped());
  if (!*started) return std::unexpected(std::move(started->error()));

  auto shared = std::make_shared<Shared>();
  shared->queue = std::move(jobs_tx);
  shared->account_id = options.account_id;
  shared->clock = clock;
  shared->ids = ids;
  *shared->scope.write() = options.scope;
  return ProductDatabase(std::move(shared));
}

WorkspaceScope ProductDatabase::scope() const { return *shared_->scope.read(); }

void ProductDatabase::set_scope(const WorkspaceScope& scope) const { *shared_->scope.write() = scope; }

}  // namespace brelo::storage_sqlite
