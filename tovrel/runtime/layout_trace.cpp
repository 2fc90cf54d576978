#include "tovrel/runtime/layout_trace.h"

#include "platform/base/format.h"
#include "platform/base/trace.h"
#include "tovrel/runtime/diagnostics_log.h"

namespace tovrel::runtime {

bool layout_trace_on() { return platform::base::trace_enabled("TOVREL_TRACE_FLASH"); }

void layout_trace_print(std::string_view label, std::string_view text) {
  if (!layout_trace_on()) return;
  trace_line(fmt::format("[tovrel][flash][runtime][{}] {}", label, text));
}

}  // namespace tovrel::runtime
