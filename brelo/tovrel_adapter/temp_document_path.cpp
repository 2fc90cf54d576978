// brelo/tovrel_adapter/temp_document_path.cpp — unique temporary names for atomic document writes.
#include "brelo/tovrel_adapter/temp_document_path.h"

#include <openssl/rand.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <string>

#include "platform/base/format.h"
#include "platform/base/utf8.h"

namespace brelo::tovrel_adapter {

namespace {

std::string random_uuid_v4() {
  std::array<unsigned char, 16> b{};
  if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) {
    // The system source failed: fall back to the kernel's directly.
    (void)::getentropy(b.data(), b.size());
  }
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
  std::string out;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += fmt::format("{:02x}", b[i]);
  }
  return out;
}

}  // namespace

std::filesystem::path temp_document_json_path(const std::filesystem::path& path) {
  // The final component as a path library sees it: trailing separators and
  // "." components do not count; a root or a ".." leaves none.
  std::filesystem::path base = path;
  while (!base.empty() && base.has_relative_path() && (base.filename().empty() || base.filename() == ".")) {
    base = base.parent_path();
  }
  std::optional<std::string> name;
  if (base.has_relative_path() && !base.filename().empty() && base.filename() != "..") name = base.filename().string();
  const bool has_component = name.has_value();
  if (!name || !platform::base::is_valid_utf8(*name)) name = "document.json";
  const std::string file = fmt::format(".{}.sync-{}-{}.tmp", *name, ::getpid(), random_uuid_v4());
  return has_component ? base.parent_path() / file : path / file;
}

}  // namespace brelo::tovrel_adapter
