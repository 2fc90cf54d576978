// tovrel/core/collection_edit_operation.h — the collection family of edit operations.
//
//   {"Collection":{"SetActiveView":{"block_id":7,"collection_id":3,"before":1,"after":2}}}
//   record values: [[3,{"RichText":"x"}],[5,"Empty"]]
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/json/value.h"
#include "tovrel/core/collection_payload.h"
#include "tovrel/core/inline_span.h"

namespace tovrel::core {

// The alternatives of a record value; the texts are wrapped so that each
// variant has a type of its own.
struct EmptyValue {
  friend bool operator==(const EmptyValue&, const EmptyValue&) = default;
};
struct RichTextValue {
  RichTextContent spans;
  friend bool operator==(const RichTextValue&, const RichTextValue&) = default;
};
struct NumberValue {
  double value = 0.0;
  friend bool operator==(const NumberValue&, const NumberValue&) = default;
};
struct CheckboxValue {
  bool value = false;
  friend bool operator==(const CheckboxValue&, const CheckboxValue&) = default;
};
struct SelectValue {
  std::vector<std::string> options;
  friend bool operator==(const SelectValue&, const SelectValue&) = default;
};
struct DateValue {
  std::string start;
  std::optional<std::string> end;
  std::optional<std::string> time_zone;
  friend bool operator==(const DateValue&, const DateValue&) = default;
};
struct UrlValue {
  std::string value;
  friend bool operator==(const UrlValue&, const UrlValue&) = default;
};
struct EmailValue {
  std::string value;
  friend bool operator==(const EmailValue&, const EmailValue&) = default;
};
struct PhoneValue {
  std::string value;
  friend bool operator==(const PhoneValue&, const PhoneValue&) = default;
};
struct RelationValue {
  std::vector<std::uint64_t> ids;
  friend bool operator==(const RelationValue&, const RelationValue&) = default;
};
struct JsonValue {
  platform::json::Value value;
  friend bool operator==(const JsonValue&, const JsonValue&) = default;
};

struct CollectionPropertyValue {
  using Value = std::variant<EmptyValue, RichTextValue, NumberValue, CheckboxValue, SelectValue, DateValue, UrlValue,
                             EmailValue, PhoneValue, RelationValue, JsonValue>;
  Value value;

  CollectionPropertyValue() = default;
  template <class T>
    requires std::is_constructible_v<Value, T&&> && (!std::is_same_v<std::decay_t<T>, CollectionPropertyValue>)
  CollectionPropertyValue(T&& v) : value(std::forward<T>(v)) {}  // NOLINT: implicit on purpose

  // A Number holds a finite value: NaN and infinities have no JSON form (they
  // would be written as null, which no reader accepts), so they are refused here.
  static std::optional<CollectionPropertyValue> number(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    return CollectionPropertyValue(NumberValue{v});
  }

  friend bool operator==(const CollectionPropertyValue&, const CollectionPropertyValue&) = default;
};

struct CollectionRecordSnapshot {
  std::uint64_t record_id = 0;
  std::uint64_t collection_id = 0;
  std::optional<std::uint64_t> page_block_id;
  std::vector<std::pair<std::uint64_t, CollectionPropertyValue>> values;
  friend bool operator==(const CollectionRecordSnapshot&, const CollectionRecordSnapshot&) = default;
};

namespace collection_op {

struct SetTitle {
  std::uint64_t block_id = 0, collection_id = 0;
  RichTextContent before, after;
  friend bool operator==(const SetTitle&, const SetTitle&) = default;
};
struct InsertProperty {
  std::uint64_t block_id = 0, collection_id = 0, index = 0;
  CollectionPropertyPayload property;
  friend bool operator==(const InsertProperty&, const InsertProperty&) = default;
};
struct DeleteProperty {
  std::uint64_t block_id = 0, collection_id = 0, index = 0;
  CollectionPropertyPayload property;
  friend bool operator==(const DeleteProperty&, const DeleteProperty&) = default;
};
struct UpdateProperty {
  std::uint64_t block_id = 0, collection_id = 0;
  CollectionPropertyPayload before, after;
  friend bool operator==(const UpdateProperty&, const UpdateProperty&) = default;
};
struct InsertView {
  std::uint64_t block_id = 0, collection_id = 0, index = 0;
  CollectionViewPayload view;
  friend bool operator==(const InsertView&, const InsertView&) = default;
};
struct DeleteView {
  std::uint64_t block_id = 0, collection_id = 0, index = 0;
  CollectionViewPayload view;
  friend bool operator==(const DeleteView&, const DeleteView&) = default;
};
struct UpdateView {
  std::uint64_t block_id = 0, collection_id = 0;
  CollectionViewPayload before, after;
  friend bool operator==(const UpdateView&, const UpdateView&) = default;
};
struct InsertRecord {
  std::uint64_t block_id = 0, index = 0;
  CollectionRecordSnapshot record;
  friend bool operator==(const InsertRecord&, const InsertRecord&) = default;
};
struct DeleteRecord {
  std::uint64_t block_id = 0, index = 0;
  CollectionRecordSnapshot record;
  friend bool operator==(const DeleteRecord&, const DeleteRecord&) = default;
};
struct SetRecordValue {
  std::uint64_t block_id = 0, collection_id = 0, record_id = 0, property_id = 0;
  CollectionPropertyValue before, after;
  friend bool operator==(const SetRecordValue&, const SetRecordValue&) = default;
};
struct SetActiveView {
  std::uint64_t block_id = 0, collection_id = 0, before = 0, after = 0;
  friend bool operator==(const SetActiveView&, const SetActiveView&) = default;
};

}  // namespace collection_op

struct CollectionEditOperation {
  using SetTitle = collection_op::SetTitle;
  using InsertProperty = collection_op::InsertProperty;
  using DeleteProperty = collection_op::DeleteProperty;
  using UpdateProperty = collection_op::UpdateProperty;
  using InsertView = collection_op::InsertView;
  using DeleteView = collection_op::DeleteView;
  using UpdateView = collection_op::UpdateView;
  using InsertRecord = collection_op::InsertRecord;
  using DeleteRecord = collection_op::DeleteRecord;
  using SetRecordValue = collection_op::SetRecordValue;
  using SetActiveView = collection_op::SetActiveView;
  std::variant<SetTitle, InsertProperty, DeleteProperty, UpdateProperty, InsertView, DeleteView, UpdateView,
               InsertRecord, DeleteRecord, SetRecordValue, SetActiveView>
      value;
  friend bool operator==(const CollectionEditOperation&, const CollectionEditOperation&) = default;
};

}  // namespace tovrel::core
