// brelo/tovrel_adapter/temp_document_path.h — the temporary sibling a
// document file is written to before it replaces the original atomically.
//
//   auto tmp = temp_document_json_path(target);   // dir/.document.json.sync-<pid>-<uuid>.tmp
#pragma once

#include <filesystem>

namespace brelo::tovrel_adapter {

// A unique sibling of `path` for an atomic write:
// ".<name>.sync-<pid>-<random v4 uuid>.tmp", where <name> is the final
// component, or "document.json" when there is none or it is not UTF-8.
std::filesystem::path temp_document_json_path(const std::filesystem::path& path);

}  // namespace brelo::tovrel_adapter
