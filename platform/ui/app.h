// platform/ui/app.h — the UI application: entities, effects, globals.
//
// One App per process, touched only on the main thread. Entities are state
// objects the App owns; `update` leases one to a callback together with a
// Context through which it notifies, emits events and subscribes. Effects
// (notifications, events, global changes, deferred calls) queue up while any
// update runs and are flushed, in order, when the outermost update returns.
// Notifications of one entity within one flush cycle are coalesced.
#pragma once

#include <any>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/async/spawn.h"
#include "platform/async/task.h"
#include "platform/ui/entity.h"
#include "platform/ui/fatal.h"

namespace platform::async {
class Executor;
}

namespace platform::ui {

class App;
class WindowRegistry;

// Explicit: the app runs until `quit()`. LastWindowClosed: closing the last
// window quits too.
enum class QuitMode : unsigned char { Explicit, LastWindowClosed };

// Keeps a callback registered while alive; drop it (or call `release`) to
// unregister. `detach` keeps the callback for the App's life.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> release) : release_(std::move(release)) {}
  Subscription(Subscription&& o) noexcept : release_(std::exchange(o.release_, nullptr)) {}
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      reset();
      release_ = std::exchange(o.release_, nullptr);
    }
    return *this;
  }
  ~Subscription() { reset(); }
  void detach() { release_ = nullptr; }
  void reset() {
    if (auto r = std::exchange(release_, nullptr)) r();
  }

 private:
  std::function<void()> release_;
};

template <class T>
class Context;

namespace detail {

struct AnyBox {
  virtual ~AnyBox() = default;
  virtual void* get() = 0;
};
template <class T>
struct Box final : AnyBox {
  template <class... A>
  explicit Box(A&&... a) : value(std::forward<A>(a)...) {}
  void* get() override { return &value; }
  T value;
};

// Callbacks keyed by an entity id or a global's type; a callback returns
// false to unregister itself. Safe against changes while one is running.
class ListenerSet {
 public:
  using Fn = std::function<bool(const void* payload, App&)>;
  std::uint64_t add(std::uint64_t key, std::type_index type, Fn fn);
  void remove(std::uint64_t key, std::uint64_t sid);
  void remove_key(std::uint64_t key);
  void fire(std::uint64_t key, std::type_index type, const void* payload, App& app);
  bool empty(std::uint64_t key) const;

 private:
  struct Listener {
    std::uint64_t sid;
    std::type_index type;
    Fn fn;
  };
  std::unordered_map<std::uint64_t, std::vector<Listener>> map_;
  std::uint64_t next_ = 1;
};

}  // namespace detail

class App {
 public:
  // `foreground` runs main-thread jobs (the Qt event loop, or a test
  // executor); `background` runs blocking and CPU work.
  App(platform::async::Executor& foreground, platform::async::Executor& background);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // ---- entities
  template <class T, class F>
  Entity<T> new_entity(F&& build);  // build(Context<T>&) -> T
  template <class T>
  const T& read(const Entity<T>& e) const;
  template <class T, class F>
  decltype(auto) update(const Entity<T>& e, F&& f);  // f(T&, Context<T>&)
  bool is_alive(EntityId id) const { return slots_.contains(id); }

  void notify(EntityId id);
  template <class E>
  void emit(EntityId emitter, E event);

  template <class T>
  Subscription observe(const Entity<T>& e, std::function<void(Entity<T>, App&)> fn);
  template <class E, class T>
  Subscription subscribe(const Entity<T>& e, std::function<void(Entity<T>, const E&, App&)> fn);
  Subscription on_release(EntityId id, std::function<void(App&)> fn);

  // ---- globals keyed by type
  template <class G>
  void set_global(G value);
  template <class G>
  G& global();  // fatal when missing
  template <class G>
  G* try_global();
  template <class G>
  bool has_global() const {
    return globals_.contains(typeid(G));
  }
  template <class G, class F>
  decltype(auto) update_global(F&& f);  // f(G&, App&); observers of G run at the flush
  template <class G>
  std::optional<G> remove_global();
  template <class G>
  Subscription observe_global(std::function<void(App&)> fn);

  // ---- effects
  // Runs `f` after the current effects (at the end of the outermost update).
  void defer(std::function<void(App&)> f);
  // Runs `f` as one update: effects it causes flush when it returns.
  template <class F>
  decltype(auto) batch(F&& f);
  void flush_effects();

  // ---- run loop and quitting
  // Runs `on_launch` as one update, then the Qt event loop until the app
  // quits; returns the loop's exit code. Needs a QGuiApplication.
  int run(std::function<void(App&)> on_launch);
  // `fn` runs when the app quits; quitting waits for the tasks the handlers
  // return, at most the quit wait, then ends the run loop.
  Subscription on_app_quit(std::function<platform::async::Task<void>(App&)> fn);
  void set_quit_wait(platform::async::Duration d) { quit_wait_ = d; }
  void set_quit_mode(QuitMode m) { quit_mode_ = m; }
  QuitMode quit_mode() const { return quit_mode_; }
  // Starts quitting (once; later calls do nothing).
  void quit();
  bool is_quitting() const { return quitting_; }
  // Quit handlers finished (or the quit wait passed) and the loop was told to end.
  bool has_quit() const { return has_quit_; }

  platform::async::Executor& foreground() { return foreground_; }
  platform::async::Executor& background() { return background_; }
  // Stays valid while the App lives; lets async code find out it is gone.
  std::weak_ptr<App*> weak_self() const { return self_; }
  WindowRegistry& windows() { return *windows_; }

 private:
  template <class T>
  friend class Context;
  struct Slot {
    std::unique_ptr<detail::AnyBox> value;  // null while leased
    std::type_index type = typeid(void);
  };
  struct Effect {
    enum class Kind { Notify, Emit, NotifyGlobal, Defer } kind;
    std::uint64_t key = 0;
    std::type_index type = typeid(void);
    std::shared_ptr<const void> payload;
    std::function<void(App&)> fn;
  };

  EntityId reserve_id() { return next_entity_id_++; }
  void push_effect(Effect e);
  void release_dropped();
  detail::AnyBox* lease(EntityId id);
  void unlease(EntityId id, detail::AnyBox* box);
  std::uint64_t global_key(std::type_index t) const { return t.hash_code(); }
  Subscription listener_subscription(detail::ListenerSet& set, std::uint64_t key, std::uint64_t sid);
  void begin_update() { ++pending_updates_; }
  void end_update();
  static platform::async::Task<void> run_quit_handler(platform::async::Task<void> handler, std::weak_ptr<App*> app);
  void quit_handler_done();
  void finish_quit();

  platform::async::Executor& foreground_;
  platform::async::Executor& background_;
  std::shared_ptr<EntityRefs> refs_ = std::make_shared<EntityRefs>();
  std::unordered_map<EntityId, Slot> slots_;
  EntityId next_entity_id_ = 1;
  std::deque<Effect> effects_;
  std::unordered_set<EntityId> pending_notifications_;
  detail::ListenerSet observers_, subscribers_, release_listeners_, global_observers_;
  std::unordered_map<std::type_index, std::unique_ptr<detail::AnyBox>> globals_;
  int pending_updates_ = 0;
  bool flushing_ = false;
  std::shared_ptr<App*> self_;
  std::unique_ptr<WindowRegistry> windows_;
  std::map<std::uint64_t, std::function<platform::async::Task<void>(App&)>> quit_handlers_;
  std::uint64_t next_quit_handler_ = 1;
  platform::async::Duration quit_wait_ = std::chrono::milliseconds(100);
  QuitMode quit_mode_ = QuitMode::Explicit;
  bool quitting_ = false, has_quit_ = false, running_loop_ = false;
  std::size_t pending_quit_handlers_ = 0;
  std::vector<platform::async::JoinHandle<void>> quit_tasks_;  // cancelled if the App goes first
};

// What an entity's own code gets: the App plus its own identity.
template <class T>
class Context {
 public:
  Context(App& app, EntityId id) : app_(app), id_(id) {}

  App& app() { return app_; }
  App* operator->() { return &app_; }
  operator App&() { return app_; }  // NOLINT: a Context is usable where an App is asked for
  EntityId entity_id() const { return id_; }
  WeakEntity<T> weak_entity() const { return WeakEntity<T>(AnyWeakEntity(id_, typeid(T), app_.refs_)); }
  Entity<T> entity() const { return *weak_entity().upgrade(); }

  void notify() { app_.notify(id_); }
  template <class E>
  void emit(E event) {
    app_.emit<E>(id_, std::move(event));
  }
  // The callbacks run inside an update of this entity, and stop when it is gone.
  template <class U>
  Subscription observe(const Entity<U>& other, std::function<void(T&, Entity<U>, Context<T>&)> fn);
  template <class E, class U>
  Subscription subscribe(const Entity<U>& other, std::function<void(T&, Entity<U>, const E&, Context<T>&)> fn);
  template <class G>
  Subscription observe_global(std::function<void(T&, Context<T>&)> fn);
  Subscription on_release(std::function<void(T&, App&)> fn);

 private:
  App& app_;
  EntityId id_;
};

// ---------------------------------------------------------------- templates

template <class T, class F>
Entity<T> App::new_entity(F&& build) {
  EntityId id = reserve_id();
  refs_->add(id);
  Entity<T> handle(AnyEntity(id, typeid(T), refs_));
  begin_update();
  slots_[id] = Slot{nullptr, typeid(T)};
  Context<T> cx(*this, id);
  auto box = std::make_unique<detail::Box<T>>(std::forward<F>(build)(cx));
  slots_[id].value = std::move(box);
  end_update();
  return handle;
}

template <class T>
const T& App::read(const Entity<T>& e) const {
  auto it = slots_.find(e.id());
  if (it == slots_.end()) fatal("entity released");
  if (!it->second.value) fatal("cannot read an entity while it is being updated");
  return static_cast<const detail::Box<T>*>(it->second.value.get())->value;
}

template <class T, class F>
decltype(auto) App::update(const Entity<T>& e, F&& f) {
  begin_update();
  detail::AnyBox* box = lease(e.id());
  struct Unlease {
    App& app;
    EntityId id;
    detail::AnyBox* box;
    ~Unlease() {
      app.unlease(id, box);
      app.end_update();
    }
  } guard{*this, e.id(), box};
  Context<T> cx(*this, e.id());
  return std::forward<F>(f)(static_cast<detail::Box<T>*>(box)->value, cx);
}

template <class E>
void App::emit(EntityId emitter, E event) {
  Effect eff{Effect::Kind::Emit, emitter, typeid(E), std::make_shared<E>(std::move(event)), {}};
  push_effect(std::move(eff));
}

template <class T>
Subscription App::observe(const Entity<T>& e, std::function<void(Entity<T>, App&)> fn) {
  WeakEntity<T> weak = e.downgrade();
  auto sid = observers_.add(e.id(), typeid(void), [weak, fn = std::move(fn)](const void*, App& app) {
    auto strong = weak.upgrade();
    if (!strong) return false;
    fn(*strong, app);
    return true;
  });
  return listener_subscription(observers_, e.id(), sid);
}

template <class E, class T>
Subscription App::subscribe(const Entity<T>& e, std::function<void(Entity<T>, const E&, App&)> fn) {
  WeakEntity<T> weak = e.downgrade();
  auto sid = subscribers_.add(e.id(), typeid(E), [weak, fn = std::move(fn)](const void* p, App& app) {
    auto strong = weak.upgrade();
    if (!strong) return false;
    fn(*strong, *static_cast<const E*>(p), app);
    return true;
  });
  return listener_subscription(subscribers_, e.id(), sid);
}

template <class G>
void App::set_global(G value) {
  globals_[typeid(G)] = std::make_unique<detail::Box<G>>(std::move(value));
  push_effect({Effect::Kind::NotifyGlobal, global_key(typeid(G)), typeid(G), nullptr, {}});
  if (pending_updates_ == 0) flush_effects();
}

template <class G>
G* App::try_global() {
  auto it = globals_.find(typeid(G));
  if (it == globals_.end() || !it->second) return nullptr;
  return &static_cast<detail::Box<G>*>(it->second.get())->value;
}

template <class G>
G& App::global() {
  G* g = try_global<G>();
  if (!g) fatal("no global of this type has been set");
  return *g;
}

template <class G, class F>
decltype(auto) App::update_global(F&& f) {
  auto it = globals_.find(typeid(G));
  if (it == globals_.end()) fatal("no global of this type has been set");
  if (!it->second) fatal("cannot update a global while it is being updated");
  begin_update();
  struct Lease {
    App& app;
    std::unique_ptr<detail::AnyBox> box;
    ~Lease() {
      app.globals_[typeid(G)] = std::move(box);
      app.push_effect({Effect::Kind::NotifyGlobal, app.global_key(typeid(G)), typeid(G), nullptr, {}});
      app.end_update();
    }
  } lease{*this, std::move(it->second)};
  return std::forward<F>(f)(static_cast<detail::Box<G>*>(lease.box.get())->value, *this);
}

template <class G>
std::optional<G> App::remove_global() {
  auto it = globals_.find(typeid(G));
  if (it == globals_.end() || !it->second) return std::nullopt;
  G value = std::move(static_cast<detail::Box<G>*>(it->second.get())->value);
  globals_.erase(it);
  return value;
}

template <class G>
Subscription App::observe_global(std::function<void(App&)> fn) {
  auto key = global_key(typeid(G));
  auto sid = global_observers_.add(key, typeid(void), [fn = std::move(fn)](const void*, App& app) {
    fn(app);
    return true;
  });
  return listener_subscription(global_observers_, key, sid);
}

template <class F>
decltype(auto) App::batch(F&& f) {
  begin_update();
  struct End {
    App& app;
    ~End() { app.end_update(); }
  } end{*this};
  return std::forward<F>(f)(*this);
}

template <class T>
template <class U>
Subscription Context<T>::observe(const Entity<U>& other, std::function<void(T&, Entity<U>, Context<T>&)> fn) {
  WeakEntity<T> self = weak_entity();
  WeakEntity<U> weak_other = other.downgrade();
  auto sid = app_.observers_.add(other.id(), typeid(void), [self, weak_other, fn = std::move(fn)](const void*, App& app) {
    auto me = self.upgrade();
    auto them = weak_other.upgrade();
    if (!me || !them) return false;
    app.update(*me, [&](T& t, Context<T>& cx) { fn(t, *them, cx); });
    return true;
  });
  return app_.listener_subscription(app_.observers_, other.id(), sid);
}

template <class T>
template <class E, class U>
Subscription Context<T>::subscribe(const Entity<U>& other,
                                   std::function<void(T&, Entity<U>, const E&, Context<T>&)> fn) {
  WeakEntity<T> self = weak_entity();
  WeakEntity<U> weak_other = other.downgrade();
  auto sid = app_.subscribers_.add(other.id(), typeid(E), [self, weak_other, fn = std::move(fn)](const void* p, App& app) {
    auto me = self.upgrade();
    auto them = weak_other.upgrade();
    if (!me || !them) return false;
    app.update(*me, [&](T& t, Context<T>& cx) { fn(t, *them, *static_cast<const E*>(p), cx); });
    return true;
  });
  return app_.listener_subscription(app_.subscribers_, other.id(), sid);
}

template <class T>
template <class G>
Subscription Context<T>::observe_global(std::function<void(T&, Context<T>&)> fn) {
  WeakEntity<T> self = weak_entity();
  auto key = app_.global_key(typeid(G));
  auto sid = app_.global_observers_.add(key, typeid(void), [self, fn = std::move(fn)](const void*, App& app) {
    auto me = self.upgrade();
    if (!me) return false;
    app.update(*me, [&](T& t, Context<T>& cx) { fn(t, cx); });
    return true;
  });
  return app_.listener_subscription(app_.global_observers_, key, sid);
}

template <class T>
Subscription Context<T>::on_release(std::function<void(T&, App&)> fn) {
  auto sid = app_.release_listeners_.add(id_, typeid(void), [fn = std::move(fn)](const void* p, App& app) {
    fn(*static_cast<T*>(const_cast<void*>(p)), app);
    return true;
  });
  return app_.listener_subscription(app_.release_listeners_, id_, sid);
}

template <class T>
template <class App_, class F>
auto WeakEntity<T>::update(App_& app, F&& f) const {
  using R = decltype(app.update(std::declval<const Entity<T>&>(), std::forward<F>(f)));
  using Out = std::expected<std::conditional_t<std::is_void_v<R>, void, std::decay_t<R>>, UiError>;
  auto strong = upgrade();
  if (!strong || !app.is_alive(strong->id())) return Out(std::unexpected(UiError{kEntityReleasedMessage}));
  if constexpr (std::is_void_v<R>) {
    app.update(*strong, std::forward<F>(f));
    return Out();
  } else {
    return Out(app.update(*strong, std::forward<F>(f)));
  }
}

}  // namespace platform::ui
