#include "tovrel/runtime/transaction_types.h"

#include "platform/base/format.h"

namespace tovrel::runtime {

namespace {

namespace te = transaction_error;

std::string text_of(const te::MissingPermission& e) {
  return fmt::format("transaction requires {} permission", kTransactionPermissionNames[static_cast<int>(e.permission)]);
}
std::string text_of(const te::PreconditionFailed& e) {
  return fmt::format("transaction precondition #{} failed: {}", e.index, e.message);
}
std::string text_of(const te::OperationPreconditionFailed& e) {
  return fmt::format("transaction op #{} precondition failed: {}", e.index, e.message);
}
std::string text_of(const te::InvalidStructure& e) { return "transaction produces invalid structure: " + e.message; }

}  // namespace

std::string display(const TransactionError& e) {
  return std::visit([](const auto& alternative) { return text_of(alternative); }, e);
}

}  // namespace tovrel::runtime
