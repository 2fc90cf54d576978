#include "platform/base/thread.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/base/format.h"
#include "platform/base/utf8.h"

namespace platform::base {
namespace {

// Full names of the named threads, by kernel thread id.
struct Registry {
  std::mutex mu;
  std::map<int, std::string> names;
};

Registry& registry() {
  static auto* r = new Registry();  // never destroyed: threads may outlive static destruction
  return *r;
}

thread_local std::string t_name;

// Removes the calling thread from the registry when it ends.
struct RegistryEntry {
  int tid = 0;
  ~RegistryEntry() {
    if (tid == 0) return;
    std::lock_guard lock(registry().mu);
    registry().names.erase(tid);
  }
};
thread_local RegistryEntry t_entry;

}  // namespace

struct Thread::State {
  std::string name;
  std::move_only_function<void()> body;
  pthread_t handle{};
  std::atomic<int> tid{0};
  std::exception_ptr failure;
};

namespace {

void* thread_main(void* arg) {
  // The thread owns one reference to its state until it ends.
  auto* holder = static_cast<std::shared_ptr<Thread::State>*>(arg);
  std::shared_ptr<Thread::State> state = std::move(*holder);
  delete holder;
  state->tid.store(current_tid());
  if (!state->name.empty()) set_current_thread_name(state->name);
  try {
    state->body();
  } catch (const std::exception& e) {
    state->failure = std::current_exception();
    std::fprintf(stderr, "thread '%s' stopped by an exception: %s\n", state->name.c_str(), e.what());
  } catch (...) {
    state->failure = std::current_exception();
    std::fprintf(stderr, "thread '%s' stopped by an exception\n", state->name.c_str());
  }
  state->body = nullptr;  // release captured resources before the joiner wakes
  return nullptr;
}

}  // namespace

std::string ThreadSpawnError::display() const {
  return fmt::format("failed to spawn thread {}: {}", name, std::strerror(code));
}

Result<Thread, ThreadSpawnError> Thread::spawn(ThreadOptions options, std::move_only_function<void()> body) {
  auto state = std::make_shared<State>();
  state->name = std::move(options.name);
  state->body = std::move(body);

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (options.stack_size != 0) {
    // The system refuses sizes below PTHREAD_STACK_MIN; round up to it.
    const std::size_t size = std::max<std::size_t>(options.stack_size, PTHREAD_STACK_MIN);
    if (const int rc = pthread_attr_setstacksize(&attr, size); rc != 0) {
      pthread_attr_destroy(&attr);
      return std::unexpected(ThreadSpawnError{state->name, rc});
    }
  }
  auto* holder = new std::shared_ptr<State>(state);
  const int rc = pthread_create(&state->handle, &attr, &thread_main, holder);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete holder;
    return std::unexpected(ThreadSpawnError{state->name, rc});
  }
  Thread t;
  t.state_ = std::move(state);
  return t;
}

Thread::Thread(Thread&& o) noexcept : state_(std::move(o.state_)) {}

Thread& Thread::operator=(Thread&& o) noexcept {
  if (this != &o) {
    join();
    state_ = std::move(o.state_);
  }
  return *this;
}

Thread::~Thread() { join(); }

std::exception_ptr Thread::join() {
  if (!state_) return nullptr;
  auto state = std::move(state_);
  pthread_join(state->handle, nullptr);
  return state->failure;
}

void Thread::detach() {
  if (!state_) return;
  pthread_detach(state_->handle);
  state_.reset();
}

const std::string& Thread::name() const {
  static const std::string kEmpty;
  return state_ ? state_->name : kEmpty;
}

int Thread::native_tid() const {
  if (!state_) return 0;
  // The thread publishes its id as its first step; wait for it briefly.
  int tid = state_->tid.load();
  while (tid == 0) {
    std::this_thread::yield();
    tid = state_->tid.load();
  }
  return tid;
}

int current_tid() {
  thread_local const int tid = static_cast<int>(::syscall(SYS_gettid));
  return tid;
}

std::string_view kernel_thread_name(std::string_view name, std::size_t max_bytes) {
  if (name.size() <= max_bytes) return name;
  return name.substr(0, char_floor(name, max_bytes));
}

void set_current_thread_name(std::string_view name) {
  t_name.assign(name);
  const std::string kernel(kernel_thread_name(name));
  pthread_setname_np(pthread_self(), kernel.c_str());
  const int tid = current_tid();
  t_entry.tid = tid;
  std::lock_guard lock(registry().mu);
  registry().names[tid] = t_name;
}

std::string current_thread_name() {
  if (!t_name.empty()) return t_name;
  if (current_tid() == static_cast<int>(::getpid())) return "main";
  char buf[32] = {};
  if (pthread_getname_np(pthread_self(), buf, sizeof buf) == 0) return buf;
  return {};
}

std::vector<std::pair<int, std::string>> thread_names() {
  std::lock_guard lock(registry().mu);
  return {registry().names.begin(), registry().names.end()};
}

}  // namespace platform::base
