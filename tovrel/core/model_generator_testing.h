// Random values of the model for round-trip property tests, fuzz seeds and
// benchmarks. Deterministic for a given seed.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tovrel/core/edit_transaction.h"

namespace tovrel::core::testing {

class ModelGenerator {
 public:
  explicit ModelGenerator(std::uint64_t seed) : rng_(seed) {}

  std::uint64_t u64();
  std::uint64_t below(std::uint64_t n) { return n == 0 ? 0 : rng_() % n; }
  bool coin() { return (rng_() & 1) != 0; }
  // Text with quotes, backslashes, control characters and non-ASCII characters.
  std::string text(std::size_t max_len = 12);
  double finite_double();

  InlineMark mark();
  std::vector<InlineSpan> spans(std::size_t max = 4);
  RichBlockKind kind();
  TablePayload table(std::size_t max_rows = 3, std::size_t max_cols = 3);
  BlockPayload payload();
  BlockAttrs attrs();
  BlockIndexRecord index_record();
  BlockPayloadRecord payload_record();
  SurfaceId surface();
  CollectionPropertyValue property_value();
  CollectionPayload collection();
  EditOperation operation();
  EditTransaction transaction(std::size_t max_ops = 4);

 private:
  std::mt19937_64 rng_;
};

}  // namespace tovrel::core::testing
