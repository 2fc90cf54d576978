#include "platform/ui/app.h"

#include <QCoreApplication>

#include <algorithm>

#include "platform/async/time.h"

#include "platform/ui/window.h"

namespace platform::ui {

namespace detail {

std::uint64_t ListenerSet::add(std::uint64_t key, std::type_index type, Fn fn) {
  std::uint64_t sid = next_++;
  map_[key].push_back({sid, type, std::move(fn)});
  return sid;
}

void ListenerSet::remove(std::uint64_t key, std::uint64_t sid) {
  auto it = map_.find(key);
  if (it == map_.end()) return;
  std::erase_if(it->second, [&](const Listener& l) { return l.sid == sid; });
  if (it->second.empty()) map_.erase(it);
}

void ListenerSet::remove_key(std::uint64_t key) { map_.erase(key); }

bool ListenerSet::empty(std::uint64_t key) const { return !map_.contains(key); }

void ListenerSet::fire(std::uint64_t key, std::type_index type, const void* payload, App& app) {
  auto it = map_.find(key);
  if (it == map_.end()) return;
  std::vector<std::uint64_t> sids;
  for (const auto& l : it->second) {
    if (l.type == type) sids.push_back(l.sid);
  }
  for (std::uint64_t sid : sids) {
    // Take the callback out while it runs: it may add or remove listeners.
    Fn fn;
    {
      auto mit = map_.find(key);
      if (mit == map_.end()) return;
      auto lit = std::find_if(mit->second.begin(), mit->second.end(), [&](const Listener& l) { return l.sid == sid; });
      if (lit == mit->second.end() || !lit->fn) continue;
      fn = std::move(lit->fn);
      lit->fn = nullptr;
    }
    bool keep = fn(payload, app);
    auto mit = map_.find(key);
    if (mit == map_.end()) continue;
    auto lit = std::find_if(mit->second.begin(), mit->second.end(), [&](const Listener& l) { return l.sid == sid; });
    if (lit == mit->second.end()) continue;  // unsubscribed while running
    if (keep) {
      lit->fn = std::move(fn);
    } else {
      mit->second.erase(lit);
      if (mit->second.empty()) map_.erase(mit);
    }
  }
}

}  // namespace detail

App::App(platform::async::Executor& foreground, platform::async::Executor& background)
    : foreground_(foreground),
      background_(background), self_(std::make_shared<App*>(this)), windows_(std::make_unique<WindowRegistry>(*this)) {}

App::~App() {
  // Windows go first: their views hold entities.
  windows_.reset();
  self_.reset();
  // Release every entity, with its callbacks, until none is left.
  flushing_ = true;
  effects_.clear();
  while (!slots_.empty()) {
    std::vector<EntityId> ids;
    for (auto& [id, slot] : slots_) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    for (EntityId id : ids) {
      auto it = slots_.find(id);
      if (it == slots_.end()) continue;
      auto box = std::move(it->second.value);
      slots_.erase(it);
      observers_.remove_key(id);
      subscribers_.remove_key(id);
      if (box) release_listeners_.fire(id, typeid(void), box->get(), *this);
      release_listeners_.remove_key(id);
    }
  }
  globals_.clear();
}

namespace {

platform::async::Task<void> quit_deadline(platform::async::Duration wait, std::function<void()> on_deadline) {
  auto slept = co_await platform::async::sleep_for(wait);
  if (slept) on_deadline();
}

}  // namespace

int App::run(std::function<void(App&)> on_launch) {
  if (!QCoreApplication::instance()) fatal("App::run needs a QGuiApplication");
  batch([&](App& app) { on_launch(app); });
  if (has_quit_) return 0;
  running_loop_ = true;
  int code = QCoreApplication::exec();
  running_loop_ = false;
  return code;
}

Subscription App::on_app_quit(std::function<platform::async::Task<void>(App&)> fn) {
  std::uint64_t id = next_quit_handler_++;
  quit_handlers_.emplace(id, std::move(fn));
  std::weak_ptr<App*> weak = self_;
  return Subscription([weak, id] {
    if (auto a = weak.lock()) (*a)->quit_handlers_.erase(id);
  });
}

void App::quit() {
  if (quitting_) return;
  quitting_ = true;
  std::weak_ptr<App*> weak = self_;
  auto handlers = quit_handlers_;
  pending_quit_handlers_ = handlers.size();
  for (auto& [id, fn] : handlers) {
    quit_tasks_.push_back(platform::async::spawn(foreground_, run_quit_handler(fn(*this), weak)));
    quit_tasks_.back().abort_on_drop();
  }
  if (pending_quit_handlers_ == 0) {
    finish_quit();
    return;
  }
  quit_tasks_.push_back(platform::async::spawn(foreground_, quit_deadline(quit_wait_, [weak] {
                                                 if (auto a = weak.lock()) (*a)->finish_quit();
                                               })));
  quit_tasks_.back().abort_on_drop();
}

platform::async::Task<void> App::run_quit_handler(platform::async::Task<void> handler, std::weak_ptr<App*> app) {
  try {
    co_await std::move(handler);
  } catch (...) {
    // A failing handler must not keep the app from quitting.
  }
  if (auto a = app.lock()) (*a)->quit_handler_done();
}

void App::quit_handler_done() {
  if (pending_quit_handlers_ > 0 && --pending_quit_handlers_ == 0) finish_quit();
}

void App::finish_quit() {
  if (has_quit_) return;
  has_quit_ = true;
  if (running_loop_) QCoreApplication::exit(0);
}

detail::AnyBox* App::lease(EntityId id) {
  auto it = slots_.find(id);
  if (it == slots_.end()) fatal("entity released");
  if (!it->second.value) fatal("cannot update entity while it is already being updated");
  return it->second.value.release();
}

void App::unlease(EntityId id, detail::AnyBox* box) { slots_[id].value.reset(box); }

void App::end_update() {
  if (--pending_updates_ == 0 && !flushing_) flush_effects();
}

void App::notify(EntityId id) {
  if (!pending_notifications_.insert(id).second) return;  // already queued this cycle
  push_effect({Effect::Kind::Notify, id, typeid(void), nullptr, {}});
}

void App::push_effect(Effect e) {
  effects_.push_back(std::move(e));
  if (pending_updates_ == 0 && !flushing_) flush_effects();
}

void App::defer(std::function<void(App&)> f) { push_effect({Effect::Kind::Defer, 0, typeid(void), nullptr, std::move(f)}); }

Subscription App::on_release(EntityId id, std::function<void(App&)> fn) {
  auto sid = release_listeners_.add(id, typeid(void), [fn = std::move(fn)](const void*, App& app) {
    fn(app);
    return true;
  });
  return listener_subscription(release_listeners_, id, sid);
}

Subscription App::listener_subscription(detail::ListenerSet& set, std::uint64_t key, std::uint64_t sid) {
  std::weak_ptr<App*> weak = self_;
  return Subscription([weak, &set, key, sid] {
    if (weak.lock()) set.remove(key, sid);
  });
}

void App::release_dropped() {
  for (;;) {
    std::vector<EntityId> dropped = refs_->take_dropped();
    if (dropped.empty()) return;
    for (EntityId id : dropped) {
      auto it = slots_.find(id);
      if (it == slots_.end()) continue;
      std::unique_ptr<detail::AnyBox> box = std::move(it->second.value);
      slots_.erase(it);
      observers_.remove_key(id);
      subscribers_.remove_key(id);
      pending_notifications_.erase(id);
      if (box) release_listeners_.fire(id, typeid(void), box->get(), *this);
      release_listeners_.remove_key(id);
      box.reset();  // may drop more handles: the loop picks them up
    }
  }
}

void App::flush_effects() {
  if (flushing_) return;
  flushing_ = true;
  ++pending_updates_;
  for (;;) {
    release_dropped();
    if (effects_.empty()) {
      // Windows whose views changed redraw once everything has settled.
      if (windows_ && windows_->refresh_invalidated()) continue;
      break;
    }
    Effect e = std::move(effects_.front());
    effects_.pop_front();
    switch (e.kind) {
      case Effect::Kind::Notify:
        pending_notifications_.erase(e.key);
        if (windows_) windows_->entity_notified(e.key);
        observers_.fire(e.key, typeid(void), nullptr, *this);
        break;
      case Effect::Kind::Emit:
        subscribers_.fire(e.key, e.type, e.payload.get(), *this);
        break;
      case Effect::Kind::NotifyGlobal:
        if (windows_) windows_->global_changed();
        global_observers_.fire(e.key, typeid(void), nullptr, *this);
        break;
      case Effect::Kind::Defer:
        e.fn(*this);
        break;
    }
  }
  --pending_updates_;
  flushing_ = false;
}

}  // namespace platform::ui
