// tovrel/runtime/runtime_parts.h — the coordinator's own hold on its parts.
//
// DocumentRuntime lends its parts out read-only (selection and layout also
// mutably, as the editor session drives them). The cross-part operations it
// implements in free helper functions — the transaction path's staging,
// installation and rollback, the undo and redo steps — need the other parts
// mutably too; they reach them here. Only the coordinator's
// implementation files include this header, and the runtime's tests and
// benchmarks (through runtime_testing.h) to set up states no operation
// produces, such as a corrupt index or an evicted payload; callers go through
// the runtime's methods and the parts' named methods.
#pragma once

#include "tovrel/runtime/document_runtime.h"

namespace tovrel::runtime {

struct RuntimeParts {
  static DocumentData& data(DocumentRuntime& rt) { return rt.data_; }
  static StructureState& structure(DocumentRuntime& rt) { return rt.structure_; }
  static PayloadState& payloads(DocumentRuntime& rt) { return rt.payloads_; }
  static HistoryState& history(DocumentRuntime& rt) { return rt.history_; }
};

}  // namespace tovrel::runtime
