// platform/async/detail/wait_list.h — an intrusive FIFO of waiting nodes.
// The nodes live in the waiting coroutines' frames; the owner's lock guards
// the list.
#pragma once

namespace platform::async::detail {

template <class Node>
class WaitList {
 public:
  bool empty() const noexcept { return head_ == nullptr; }

  void push_back(Node* n) noexcept {
    n->prev = tail_;
    n->next = nullptr;
    if (tail_ != nullptr) {
      tail_->next = n;
    } else {
      head_ = n;
    }
    tail_ = n;
    n->linked = true;
  }

  Node* pop_front() noexcept {
    Node* n = head_;
    if (n != nullptr) unlink(n);
    return n;
  }

  void unlink(Node* n) noexcept {
    if (!n->linked) return;
    (n->prev != nullptr ? n->prev->next : head_) = n->next;
    (n->next != nullptr ? n->next->prev : tail_) = n->prev;
    n->prev = n->next = nullptr;
    n->linked = false;
  }

 private:
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
};


}  // namespace platform::async::detail
