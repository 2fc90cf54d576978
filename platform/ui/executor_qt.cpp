#include "platform/ui/executor_qt.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <memory>

namespace platform::ui {

QtMainExecutor::QtMainExecutor() : main_(std::this_thread::get_id()) {}

QtMainExecutor::~QtMainExecutor() { shut_down(); }

void QtMainExecutor::post(platform::async::Job job) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  // Qt copies functors: share the move-only job.
  auto shared = std::make_shared<platform::async::Job>(std::move(job));
  QMetaObject::invokeMethod(
      app,
      [this, shared] {
        platform::async::ExecutorScope scope(*this);
        (*shared)();
      },
      Qt::QueuedConnection);
}

bool QtMainExecutor::is_main_thread() const { return std::this_thread::get_id() == main_; }

}  // namespace platform::ui
