// platform/ui/async_app.h — foreground and background tasks over platform/async.
//
// A foreground task runs on the App's main-thread executor and reaches the
// App only through AsyncApp, which fails with "app was released before async
// operation completed" once the App is gone (and with "entity released" when
// the entity it updates is). Spawned tasks come back as JoinHandles that
// cancel the task when dropped; call `detach()` to let it run on.
#pragma once

#include <expected>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/async/spawn.h"
#include "platform/async/task.h"
#include "platform/async/time.h"
#include "platform/ui/app.h"

namespace platform::ui {

template <class T>
using Task = platform::async::Task<T>;

// A task handle that cancels its task when dropped unless detached.
template <class T>
class TaskHandle {
 public:
  TaskHandle() = default;
  explicit TaskHandle(platform::async::JoinHandle<T> h) : handle_(std::move(h)) { handle_.abort_on_drop(); }
  void detach() { handle_.abort_on_drop(false); }
  bool is_finished() const { return handle_.is_finished(); }
  // Holds a task that has not finished yet.
  bool is_pending() const { return handle_.valid() && !handle_.is_finished(); }
  platform::async::JoinHandle<T>& join_handle() { return handle_; }
  auto operator co_await() && { return std::move(handle_).operator co_await(); }

 private:
  platform::async::JoinHandle<T> handle_;
};

class AsyncApp {
 public:
  explicit AsyncApp(std::weak_ptr<App*> app) : app_(std::move(app)) {}
  bool is_released() const { return app_.expired(); }

  // f(App&) -> R, as one update.
  template <class F>
  auto update(F&& f) const {
    using R = decltype(f(std::declval<App&>()));
    using Out = std::expected<std::conditional_t<std::is_void_v<R>, void, R>, UiError>;
    auto app = app_.lock();
    if (!app) return Out(std::unexpected(UiError{kAppReleasedMessage}));
    if constexpr (std::is_void_v<R>) {
      (*app)->batch(std::forward<F>(f));
      return Out();
    } else {
      return Out((*app)->batch(std::forward<F>(f)));
    }
  }

  // f(T&, Context<T>&) -> R on a weakly held entity.
  template <class T, class F>
  auto update(const WeakEntity<T>& entity, F&& f) const {
    using R = decltype(f(std::declval<T&>(), std::declval<Context<T>&>()));
    using Out = std::expected<std::conditional_t<std::is_void_v<R>, void, R>, UiError>;
    auto app = app_.lock();
    if (!app) return Out(std::unexpected(UiError{kAppReleasedMessage}));
    return entity.update(**app, std::forward<F>(f));
  }

 private:
  std::weak_ptr<App*> app_;
};

// Runs `make(AsyncApp) -> Task<R>` on the App's main thread.
template <class F>
auto spawn(App& app, F&& make) {
  auto task = std::forward<F>(make)(AsyncApp(app.weak_self()));
  using R = typename decltype(task)::value_type;
  return TaskHandle<R>(platform::async::spawn(app.foreground(), std::move(task)));
}

// Runs `task` on the background executor.
template <class R>
TaskHandle<R> background_spawn(App& app, Task<R> task) {
  return TaskHandle<R>(platform::async::spawn(app.background(), std::move(task)));
}

// Runs `make(WeakEntity<T>, AsyncApp) -> Task<R>` on the main thread for an entity.
template <class T, class F>
auto spawn_for(Context<T>& cx, F&& make) {
  auto task = std::forward<F>(make)(cx.weak_entity(), AsyncApp(cx->weak_self()));
  using R = typename decltype(task)::value_type;
  return TaskHandle<R>(platform::async::spawn(cx->foreground(), std::move(task)));
}

// A zero-or-more-length timer for use inside tasks: resumes on the executor
// the task runs on.
inline auto timer(platform::async::Duration d) { return platform::async::sleep_for(d); }

}  // namespace platform::ui
