// Channel round-trip: a request over the bounded job queue (capacity 64) to a
// plain thread that blocks on it, answered through a one-shot reply — the
// shape of every product-database call. Measured with 1 request in flight
// (pure latency) and with 64 (the queue's capacity).
//
// Baseline, same shape with the standard library only: requester threads push
// onto a mutex + condition_variable queue and wait on a mutex +
// condition_variable reply slot.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/async/channel.h"
#include "platform/async/oneshot.h"
#include "platform/async/runtime.h"
#include "platform/async/spawn.h"

namespace pa = platform::async;

namespace {

constexpr int kMessagesPerIteration = 64 * 1024;
constexpr std::size_t kQueueCapacity = 64;

struct Job {
  int x;
  pa::oneshot::Sender<int> reply;
};

// The serving thread: blocking receive, skip jobs nobody waits for, reply.
std::thread start_writer(pa::Receiver<Job> rx) {
  return std::thread([rx = std::move(rx)]() mutable {
    while (auto job = rx.recv_blocking()) {
      if (job->reply.is_closed()) continue;
      (void)job->reply.send(job->x + 1);
    }
  });
}

pa::Task<long> requester(pa::Sender<Job> tx, int n) {
  long sum = 0;
  for (int i = 0; i < n; ++i) {
    auto [reply_tx, reply_rx] = pa::oneshot::channel<int>();
    Job job{i, std::move(reply_tx)};  // named: see the GCC 12 note in task.h
    auto sent = co_await tx.send(std::move(job));
    if (!sent) co_return -1;
    auto r = co_await reply_rx.recv();
    sum += r.value();
  }
  co_return sum;
}

pa::Task<long> gather(std::vector<pa::JoinHandle<long>> hs) {
  long sum = 0;
  for (auto& h : hs) sum += (co_await h).value();
  co_return sum;
}

// Requesters are tasks on the shared multi-thread runtime (2 workers).
void BM_RoundTrip_Runtime(benchmark::State& state) {
  const int in_flight = static_cast<int>(state.range(0));
  auto rt = pa::Runtime::create({.thread_name = "bench-session-io", .worker_threads = 2}).value();
  auto [tx, rx] = pa::channel<Job>(kQueueCapacity);
  std::thread writer = start_writer(std::move(rx));
  for (auto _ : state) {
    std::vector<pa::JoinHandle<long>> hs;
    for (int k = 0; k < in_flight; ++k) hs.push_back(rt->spawn(requester(tx, kMessagesPerIteration / in_flight)));
    for (auto& h : hs) benchmark::DoNotOptimize(h.join_blocking().value());
  }
  state.SetItemsProcessed(state.iterations() * kMessagesPerIteration);
  tx = pa::Sender<Job>();
  writer.join();
}
BENCHMARK(BM_RoundTrip_Runtime)->Arg(1)->Arg(64)->UseRealTime()->Unit(benchmark::kMillisecond);

// Requesters are tasks on one thread (block_on's current-thread runtime).
void BM_RoundTrip_CurrentThread(benchmark::State& state) {
  const int in_flight = static_cast<int>(state.range(0));
  auto [tx, rx] = pa::channel<Job>(kQueueCapacity);
  std::thread writer = start_writer(std::move(rx));
  for (auto _ : state) {
    pa::CurrentThreadRuntime local;
    std::vector<pa::JoinHandle<long>> hs;
    for (int k = 0; k < in_flight; ++k) hs.push_back(pa::spawn(local, requester(tx, kMessagesPerIteration / in_flight)));
    benchmark::DoNotOptimize(local.block_on(gather(std::move(hs))));
  }
  state.SetItemsProcessed(state.iterations() * kMessagesPerIteration);
  tx = pa::Sender<Job>();
  writer.join();
}
BENCHMARK(BM_RoundTrip_CurrentThread)->Arg(1)->Arg(64)->UseRealTime()->Unit(benchmark::kMillisecond);

// --- baseline: std::mutex + std::condition_variable ---------------------------

struct ReplySlot {
  std::mutex mu;
  std::condition_variable cv;
  std::optional<int> value;
};

struct BaselineJob {
  int x;
  ReplySlot* reply;
};

class BaselineQueue {
 public:
  void push(BaselineJob job) {
    std::unique_lock lock(mu_);
    not_full_.wait(lock, [&] { return jobs_.size() < kQueueCapacity; });
    jobs_.push_back(job);
    not_empty_.notify_one();
  }
  std::optional<BaselineJob> pop() {
    std::unique_lock lock(mu_);
    not_empty_.wait(lock, [&] { return !jobs_.empty() || closed_; });
    if (jobs_.empty()) return std::nullopt;
    BaselineJob j = jobs_.front();
    jobs_.pop_front();
    not_full_.notify_one();
    return j;
  }
  void close() {
    std::lock_guard lock(mu_);
    closed_ = true;
    not_empty_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable not_empty_, not_full_;
  std::deque<BaselineJob> jobs_;
  bool closed_ = false;
};

void BM_RoundTrip_Baseline_MutexCondvarThreads(benchmark::State& state) {
  const int in_flight = static_cast<int>(state.range(0));
  BaselineQueue queue;
  std::thread writer([&] {
    while (auto job = queue.pop()) {
      std::lock_guard lock(job->reply->mu);
      job->reply->value = job->x + 1;
      job->reply->cv.notify_one();
    }
  });
  for (auto _ : state) {
    std::vector<std::thread> requesters;
    for (int k = 0; k < in_flight; ++k) {
      requesters.emplace_back([&queue, n = kMessagesPerIteration / in_flight] {
        long sum = 0;
        for (int i = 0; i < n; ++i) {
          ReplySlot slot;
          queue.push({i, &slot});
          std::unique_lock lock(slot.mu);
          slot.cv.wait(lock, [&] { return slot.value.has_value(); });
          sum += *slot.value;
        }
        benchmark::DoNotOptimize(sum);
      });
    }
    for (auto& t : requesters) t.join();
  }
  state.SetItemsProcessed(state.iterations() * kMessagesPerIteration);
  queue.close();
  writer.join();
}
BENCHMARK(BM_RoundTrip_Baseline_MutexCondvarThreads)->Arg(1)->Arg(64)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
