// platform/ui/entity.h — strong and weak handles to entities owned by the App.
//
// An entity lives while a strong handle exists; when the last one goes, it is
// released at the next effect flush (its on_release callbacks run, its
// observers and subscribers are dropped). Handles may be copied on any
// thread; the state behind them is touched only on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace platform::ui {

using EntityId = std::uint64_t;

// Reference counts of one App's entities, shared with every handle so a
// handle may outlive the App.
class EntityRefs {
 public:
  void add(EntityId id);  // a new entity with one strong handle
  void inc(EntityId id);
  void dec(EntityId id);
  // Takes a strong reference if the entity has not been released yet.
  bool try_upgrade(EntityId id);
  // Ids whose count reached zero, forgotten if they are still at zero.
  std::vector<EntityId> take_dropped();
  std::size_t strong_count(EntityId id);

 private:
  std::mutex mu_;
  std::unordered_map<EntityId, std::size_t> counts_;
  std::vector<EntityId> dropped_;
};

class AnyWeakEntity;

class AnyEntity {
 public:
  AnyEntity() = default;
  AnyEntity(EntityId id, std::type_index type, std::shared_ptr<EntityRefs> refs)  // takes a counted reference
      : id_(id), type_(type), refs_(std::move(refs)) {}
  AnyEntity(const AnyEntity& o) : id_(o.id_), type_(o.type_), refs_(o.refs_) {
    if (refs_) refs_->inc(id_);
  }
  AnyEntity(AnyEntity&& o) noexcept : id_(o.id_), type_(o.type_), refs_(std::move(o.refs_)) {}
  AnyEntity& operator=(AnyEntity o) noexcept {
    std::swap(id_, o.id_);
    std::swap(type_, o.type_);
    std::swap(refs_, o.refs_);
    return *this;
  }
  ~AnyEntity() {
    if (refs_) refs_->dec(id_);
  }

  EntityId id() const { return id_; }
  std::type_index type() const { return type_; }
  bool is_valid() const { return refs_ != nullptr; }
  AnyWeakEntity downgrade() const;
  friend bool operator==(const AnyEntity& a, const AnyEntity& b) { return a.id_ == b.id_; }

 protected:
  EntityId id_ = 0;
  std::type_index type_ = typeid(void);
  std::shared_ptr<EntityRefs> refs_;
};

template <class T>
class WeakEntity;

template <class T>
class Entity : public AnyEntity {
 public:
  Entity() = default;
  explicit Entity(AnyEntity any) : AnyEntity(std::move(any)) {}
  WeakEntity<T> downgrade() const;
};

class AnyWeakEntity {
 public:
  AnyWeakEntity() = default;
  AnyWeakEntity(EntityId id, std::type_index type, std::weak_ptr<EntityRefs> refs)
      : id_(id), type_(type), refs_(std::move(refs)) {}
  EntityId id() const { return id_; }
  std::optional<AnyEntity> upgrade() const {
    auto refs = refs_.lock();
    if (!refs || !refs->try_upgrade(id_)) return std::nullopt;
    return AnyEntity(id_, type_, std::move(refs));
  }
  friend bool operator==(const AnyWeakEntity& a, const AnyWeakEntity& b) { return a.id_ == b.id_; }

 protected:
  EntityId id_ = 0;
  std::type_index type_ = typeid(void);
  std::weak_ptr<EntityRefs> refs_;
};

template <class T>
class WeakEntity : public AnyWeakEntity {
 public:
  WeakEntity() = default;
  explicit WeakEntity(AnyWeakEntity w) : AnyWeakEntity(std::move(w)) {}
  std::optional<Entity<T>> upgrade() const {
    auto any = AnyWeakEntity::upgrade();
    if (!any) return std::nullopt;
    return Entity<T>(std::move(*any));
  }
  // update(App&, f) is defined in app.h.
  template <class App, class F>
  auto update(App& app, F&& f) const;
};

inline AnyWeakEntity AnyEntity::downgrade() const { return {id_, type_, refs_}; }

template <class T>
WeakEntity<T> Entity<T>::downgrade() const {
  return WeakEntity<T>(AnyEntity::downgrade());
}

}  // namespace platform::ui
