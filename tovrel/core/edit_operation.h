// tovrel/core/edit_operation.h — one reversible change to a document.
//
// Twelve text and block-structure variants carry named fields; six family
// variants each carry one operation of their family. There is no variant for
// an unknown operation: one that cannot be read makes the whole transaction
// unreadable.
//   {"InsertText":{"block_id":7,"offset":0,"text":"a"}}
//   {"Table":{"InsertRows":{"block_id":7,"index":0,"rows":[…]}}}
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tovrel/core/asset_edit_operation.h"
#include "tovrel/core/block_edit_operation.h"
#include "tovrel/core/block_records.h"
#include "tovrel/core/collection_edit_operation.h"
#include "tovrel/core/comment_edit_operation.h"
#include "tovrel/core/table_edit_operation.h"
#include "tovrel/core/text_range.h"

namespace tovrel::core {

namespace edit_op {

struct InsertText {
  std::uint64_t block_id = 0, offset = 0;
  std::string text;
  friend bool operator==(const InsertText&, const InsertText&) = default;
};
struct DeleteText {
  std::uint64_t block_id = 0;
  Range range;
  friend bool operator==(const DeleteText&, const DeleteText&) = default;
};
struct SplitBlock {
  std::uint64_t block_id = 0, offset = 0, new_block_id = 0;
  friend bool operator==(const SplitBlock&, const SplitBlock&) = default;
};
// Joins `current` into `previous`; the text of `current` keeps its marks
// (RichText::merge_blocks), and `current` is removed.
struct MergeBlocks {
  std::uint64_t previous = 0, current = 0;
  friend bool operator==(const MergeBlocks&, const MergeBlocks&) = default;
};
struct InsertBlock {
  std::uint64_t index = 0;
  BlockIndexRecord block;
  friend bool operator==(const InsertBlock&, const InsertBlock&) = default;
};
struct DeleteBlock {
  std::uint64_t block_id = 0;
  friend bool operator==(const DeleteBlock&, const DeleteBlock&) = default;
};
struct MoveBlock {
  std::uint64_t block_id = 0, target_index = 0;
  friend bool operator==(const MoveBlock&, const MoveBlock&) = default;
};
struct MoveBlockToParent {
  std::uint64_t block_id = 0;
  std::optional<std::uint64_t> parent_id;
  std::uint64_t sibling_index = 0;
  friend bool operator==(const MoveBlockToParent&, const MoveBlockToParent&) = default;
};
struct SetBlockKind {
  std::uint64_t block_id = 0;
  std::uint16_t kind = 0;  // the numeric kind tag
  friend bool operator==(const SetBlockKind&, const SetBlockKind&) = default;
};
struct InsertBlocks {
  std::uint64_t index = 0;
  std::vector<BlockIndexRecord> blocks;
  std::vector<BlockPayloadRecord> payloads;
  friend bool operator==(const InsertBlocks&, const InsertBlocks&) = default;
};
struct DeleteBlockRange {
  Range range;
  friend bool operator==(const DeleteBlockRange&, const DeleteBlockRange&) = default;
};
struct MoveBlockRange {
  Range range;
  std::uint64_t target_index = 0;
  friend bool operator==(const MoveBlockRange&, const MoveBlockRange&) = default;
};

}  // namespace edit_op

struct EditOperation {
  using InsertText = edit_op::InsertText;
  using DeleteText = edit_op::DeleteText;
  using SplitBlock = edit_op::SplitBlock;
  using MergeBlocks = edit_op::MergeBlocks;
  using InsertBlock = edit_op::InsertBlock;
  using DeleteBlock = edit_op::DeleteBlock;
  using MoveBlock = edit_op::MoveBlock;
  using MoveBlockToParent = edit_op::MoveBlockToParent;
  using SetBlockKind = edit_op::SetBlockKind;
  using InsertBlocks = edit_op::InsertBlocks;
  using DeleteBlockRange = edit_op::DeleteBlockRange;
  using MoveBlockRange = edit_op::MoveBlockRange;

  using Value = std::variant<InsertText, DeleteText, SplitBlock, MergeBlocks, InsertBlock, DeleteBlock, MoveBlock,
                             MoveBlockToParent, SetBlockKind, InsertBlocks, DeleteBlockRange, MoveBlockRange,
                             TextEditOperation, BlockEditOperation, TableEditOperation, CollectionEditOperation,
                             CommentEditOperation, AssetEditOperation>;
  Value value;

  EditOperation() = default;
  template <class T>
    requires std::is_constructible_v<Value, T&&> && (!std::is_same_v<std::decay_t<T>, EditOperation>)
  EditOperation(T&& v) : value(std::forward<T>(v)) {}  // NOLINT: implicit on purpose

  friend bool operator==(const EditOperation&, const EditOperation&) = default;
};

// The eighteen variant names in declaration order.
extern const std::string_view kEditOperationNames[18];

}  // namespace tovrel::core
