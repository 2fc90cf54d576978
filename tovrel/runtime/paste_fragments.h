// tovrel/runtime/paste_fragments.h — pasting text copied across several blocks.
#pragma once

#include <vector>

#include "tovrel/core/clipboard_selection.h"
#include "tovrel/runtime/block_edits.h"

namespace tovrel::runtime {

class DocumentRuntime;

// Two or more fragments; the clipboard checks have already passed.
[[nodiscard]] PasteOutcome paste_text_fragments(DocumentRuntime& rt,
                                                const std::vector<core::ClipboardBlockFragment>& fragments);

}  // namespace tovrel::runtime
