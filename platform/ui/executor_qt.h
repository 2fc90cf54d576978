// platform/ui/executor_qt.h — the main-thread executor on Qt's event loop.
#pragma once

#include <thread>

#include "platform/async/executor.h"

namespace platform::ui {

// Posts jobs to the QCoreApplication's event loop (thread-safe); needs a
// QGuiApplication to exist while it is used.
class QtMainExecutor final : public platform::async::MainThreadExecutor {
 public:
  QtMainExecutor();
  ~QtMainExecutor() override;
  void post(platform::async::Job job) override;
  bool is_main_thread() const override;

 private:
  std::thread::id main_;
};

}  // namespace platform::ui
