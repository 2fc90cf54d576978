// brelo/tovrel_adapter/journal.h — journal rows shared by the append and the structure save.
#pragma once

#include <optional>
#include <string>

#include "brelo/tovrel_adapter/storage_keys.h"
#include "brelo/tovrel_adapter/storage_types.h"
#include "platform/sqlite/connection.h"

namespace brelo::tovrel_adapter {

// The operation envelope text of a transaction (domain operation, version 1.1).
std::string operation_envelope_text(const EditTransaction& tx);
// The wire tag of the transaction's origin ("user", "remote", …).
std::string_view origin_tag(const EditTransaction& tx);

// The newest journal row of (document, transaction id), if any.
[[nodiscard]] platform::sqlite::Result<std::optional<std::int64_t>> find_journal_row(platform::sqlite::Connection& conn,
                                                                                     const StorageKey& doc,
                                                                                     std::uint64_t transaction_id);
// Inserts one journal row; returns its id.
[[nodiscard]] platform::sqlite::Result<std::int64_t> insert_journal_row(platform::sqlite::Connection& conn,
                                                                        const StorageKey& doc,
                                                                        const EditTransaction& tx,
                                                                        std::string_view envelope_text,
                                                                        std::int64_t now);

// Parses one envelope text (only whitespace may follow).
[[nodiscard]] StorageResult<VersionedEnvelope> parse_envelope_text(std::string_view text);

// Transaction ids are stored as SQLite integers: one of 2^63 or more is
// refused with VersionOutOfRange before anything is written.
[[nodiscard]] StorageStatus check_transaction_ids(std::span<const EditTransaction> transactions);

}  // namespace brelo::tovrel_adapter
