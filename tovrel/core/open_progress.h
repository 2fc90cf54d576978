// tovrel/core/open_progress.h — labelled progress steps of opening a document.
//
// The storage back end reports seven loading phases; `report_cold_start_phase`
// maps each report onto steps 1 to 8 of eleven (the opening path reports 9 to
// 11 itself).
//   report_cold_start_phase(sink, {3, 7, ColdStartPhase::BlockLayoutRestored})
//   // sink receives {"已恢复块布局", 4, 11}
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tovrel::core {

enum class ColdStartPhase : std::uint8_t {
  DocumentChecked, DocumentInfoRead, StructureRead, BlockLayoutRestored, PageLayoutRestored, AttrsRead,
  FirstScreenRead
};
std::string_view cold_start_phase_label(ColdStartPhase phase);

struct ColdStartPhaseProgress {
  std::uint64_t completed = 0;
  std::uint64_t total = 0;
  ColdStartPhase phase = ColdStartPhase::DocumentChecked;
};

inline constexpr std::uint64_t kDocumentOpenTotalSteps = 11;

struct DocumentOpenProgress {
  std::string label;
  std::uint64_t step = 0;
  std::uint64_t total_steps = kDocumentOpenTotalSteps;
  friend bool operator==(const DocumentOpenProgress&, const DocumentOpenProgress&) = default;
};

// The step of a report: 1 when total is 0, else min(completed, total) * 7 / total + 1.
std::uint64_t cold_start_step(const ColdStartPhaseProgress& p);
void report_cold_start_phase(const std::function<void(DocumentOpenProgress)>& sink, const ColdStartPhaseProgress& p);

}  // namespace tovrel::core
