// The document data part's counters: transaction and block ids that never
// repeat, and the revision.
#include "tovrel/runtime/document_data.h"

#include <algorithm>

#include "platform/base/saturating.h"

namespace tovrel::runtime {

using platform::base::saturating_add;

void DocumentData::seed_ids(std::uint64_t highest_transaction_id, BlockId highest_block_id) {
  next_transaction_id_ = std::max(next_transaction_id_, saturating_add<std::uint64_t>(highest_transaction_id, 1));
  next_block_id_ = std::max(next_block_id_, saturating_add<BlockId>(highest_block_id, 1));
}

std::uint64_t DocumentData::take_transaction_id() {
  const std::uint64_t id = next_transaction_id_;
  next_transaction_id_ = saturating_add<std::uint64_t>(next_transaction_id_, 1);
  return id;
}

}  // namespace tovrel::runtime
