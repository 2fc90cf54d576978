// brelo/tovrel_adapter/digest.h — OpenSSL digests whose failure is the store's error.
//
// OpenSSL reports a refused digest (no provider offers the algorithm, out of
// memory) only through its return codes; the bytes it leaves behind are
// garbage, so every step is checked:
//   digest(DigestAlgorithm::Sha256, "abc") → the 32 bytes of SHA-256("abc")
//   on failure → Backend(Local, "SHA-256 digest failed")
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "brelo/tovrel_adapter/storage_error.h"

struct evp_md_ctx_st;  // OpenSSL's EVP_MD_CTX

namespace brelo::tovrel_adapter {

enum class DigestAlgorithm : std::uint8_t { Sha256, Sha384 };

// A digest fed in parts.
class Digest {
 public:
  [[nodiscard]] static StorageResult<Digest> begin(DigestAlgorithm algorithm);
  [[nodiscard]] StorageStatus update(std::string_view bytes);
  [[nodiscard]] StorageResult<std::vector<std::uint8_t>> finish();

 private:
  struct Free {
    void operator()(evp_md_ctx_st* ctx) const;
  };
  Digest(DigestAlgorithm algorithm, std::unique_ptr<evp_md_ctx_st, Free> ctx)
      : algorithm_(algorithm), ctx_(std::move(ctx)) {}
  DigestAlgorithm algorithm_;
  std::unique_ptr<evp_md_ctx_st, Free> ctx_;
};

// The digest of `bytes` in one call.
[[nodiscard]] StorageResult<std::vector<std::uint8_t>> digest(DigestAlgorithm algorithm, std::string_view bytes);

}  // namespace brelo::tovrel_adapter
