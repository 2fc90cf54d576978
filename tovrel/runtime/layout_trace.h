// tovrel/runtime/layout_trace.h — the editor's flash trace lines.
//
// With TOVREL_TRACE_FLASH switched on, a line
//   [tovrel][flash][runtime][structure.rebuild] sv=7 blocks=12
// goes to standard error (and the diagnostics log). Test layout_trace_on()
// before formatting an expensive text.
#pragma once

#include <string_view>

namespace tovrel::runtime {

bool layout_trace_on();
// Writes the line when the switch is on; does nothing otherwise.
void layout_trace_print(std::string_view label, std::string_view text);

}  // namespace tovrel::runtime
