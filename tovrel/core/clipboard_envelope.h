// tovrel/core/clipboard_envelope.h — the clipboard metadata beside the copied text.
//
//   {"schema":"application/x-tovrel-clipboard","version":2,"source_document":7,
//    "selection":{"Inline":{"spans":[…]}},"checksum":1234567890123456789}
//
//   auto env = build_clipboard_envelope(selection, 7);     // + its clipboard text
//   auto sel = read_clipboard_envelope(metadata, text);    // the selection, or why not
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tovrel/core/clipboard_selection.h"

namespace tovrel::core {

inline constexpr std::string_view kClipboardSchema = "application/x-tovrel-clipboard";
inline constexpr std::uint16_t kClipboardVersion = 2;
inline constexpr std::uint64_t kClipboardMaxMetadataBytes = 8388608;

struct TovrelClipboardEnvelope {
  std::string schema;
  std::uint16_t version = 0;
  std::optional<std::uint64_t> source_document;
  ClipboardSelection selection;
  std::uint64_t checksum = 0;
  friend bool operator==(const TovrelClipboardEnvelope&, const TovrelClipboardEnvelope&) = default;
};

enum class ClipboardEnvelopeError : std::uint8_t {
  TooLarge, Malformed, UnknownSchema, UnsupportedVersion, ChecksumMismatch, InvalidSelection
};
// The variant's name ("TooLarge", …), which is also its text.
std::string display(ClipboardEnvelopeError e);

struct BuiltClipboardEnvelope {
  std::string text;           // the clipboard's text item
  std::string metadata_json;  // the envelope, written compact
};
BuiltClipboardEnvelope build_clipboard_envelope(const ClipboardSelection& selection,
                                                std::optional<std::uint64_t> source_document);

// read_clipboard_envelope: the accepted selection or the first rule broken.
// HTML payloads of an accepted selection come back marked unsanitised: the
// flag of content from outside is not trusted, so the HTML is sanitised (or
// blocked) again where it is shown.
[[nodiscard]] std::expected<ClipboardSelection, ClipboardEnvelopeError> read_clipboard_envelope(
    std::string_view metadata_json, std::string_view clipboard_text);

}  // namespace tovrel::core

TOVREL_DECLARE_CODEC(tovrel::core::TovrelClipboardEnvelope);
