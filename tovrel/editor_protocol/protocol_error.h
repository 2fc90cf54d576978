// tovrel/editor_protocol/protocol_error.h — the error of every editor session operation.
//
// Unlike EditorError it is data the host can inspect: a class of error, a
// message, the document and block concerned when known, and whether the same
// request may succeed later.
//
//   display(ProtocolError::busy())   → "editor session is already processing a synchronous request"
//   debug(ProtocolErrorCode::Busy)   → "Busy"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovrel::editor_protocol {

// The class of a session error, one byte on the wire.
enum class ProtocolErrorCode : std::uint8_t {
  UnsupportedVersion = 0,
  UnknownCommand = 1,
  InvalidArguments = 2,
  NotReady = 3,
  Readonly = 4,
  DocumentNotFound = 5,
  BlockNotFound = 6,
  InvalidSelection = 7,
  PermissionDenied = 8,
  StalePrecondition = 9,
  CompositionConflict = 10,
  ApplyFailed = 11,
  Cancelled = 12,
  Timeout = 13,
  Busy = 14,
  Internal = 15,
};
inline constexpr std::string_view kProtocolErrorCodeNames[] = {
    "UnsupportedVersion", "UnknownCommand",    "InvalidArguments",    "NotReady",
    "Readonly",           "DocumentNotFound",  "BlockNotFound",       "InvalidSelection",
    "PermissionDenied",   "StalePrecondition", "CompositionConflict", "ApplyFailed",
    "Cancelled",          "Timeout",           "Busy",                "Internal"};

void debug_fmt(std::string& out, ProtocolErrorCode v, bool pretty, int indent);

inline constexpr std::string_view kBusyMessage = "editor session is already processing a synchronous request";
inline constexpr std::string_view kReadonlyMessage = "document is read-only";

struct ProtocolError {
  ProtocolErrorCode code = ProtocolErrorCode::Internal;
  std::string message;
  std::optional<std::uint64_t> document_id;
  std::optional<std::uint64_t> block_id;
  bool retryable = false;

  // The refusal of a request made while the session serves another
  // synchronous one; asking again later can succeed.
  static ProtocolError busy();
  // The refusal of an edit to a read-only document; asking again cannot help.
  static ProtocolError readonly();

  friend bool operator==(const ProtocolError&, const ProtocolError&) = default;
};

// The message, unchanged.
std::string display(const ProtocolError& e);
// ProtocolError { code: Busy, message: "…", document_id: None, block_id: None, retryable: true }
void debug_fmt(std::string& out, const ProtocolError& e, bool pretty, int indent);

}  // namespace tovrel::editor_protocol
