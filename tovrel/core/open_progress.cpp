#include "tovrel/core/open_progress.h"

#include <algorithm>

namespace tovrel::core {

std::string_view cold_start_phase_label(ColdStartPhase phase) {
  static constexpr std::string_view kLabels[] = {"已检查文档",     "已读取文档信息", "已读取文档结构", "已恢复块布局",
                                                 "已恢复页面布局", "已读取块属性",   "已读取首屏内容"};
  return kLabels[static_cast<std::size_t>(phase)];
}

std::uint64_t cold_start_step(const ColdStartPhaseProgress& p) {
  if (p.total == 0) return 1;
  // 128-bit so that counts near the 64-bit limit cannot wrap when multiplied.
  const unsigned __int128 done = std::min(p.completed, p.total);
  const std::uint64_t step = static_cast<std::uint64_t>(done * 7 / p.total) + 1;
  return std::min<std::uint64_t>(step, kDocumentOpenTotalSteps);
}

void report_cold_start_phase(const std::function<void(DocumentOpenProgress)>& sink, const ColdStartPhaseProgress& p) {
  sink(DocumentOpenProgress{std::string(cold_start_phase_label(p.phase)), cold_start_step(p), kDocumentOpenTotalSteps});
}

}  // namespace tovrel::core
