#include "brelo/tovrel_adapter/digest.h"

#include <openssl/evp.h>

#include "platform/base/result.h"

namespace brelo::tovrel_adapter {

namespace {

StorageError failed(DigestAlgorithm algorithm) {
  return StorageError::backend_failed(algorithm == DigestAlgorithm::Sha256 ? "SHA-256 digest failed"
                                                                           : "SHA-384 digest failed");
}

}  // namespace

void Digest::Free::operator()(evp_md_ctx_st* ctx) const { EVP_MD_CTX_free(ctx); }

StorageResult<Digest> Digest::begin(DigestAlgorithm algorithm) {
  std::unique_ptr<evp_md_ctx_st, Free> ctx(EVP_MD_CTX_new());
  const EVP_MD* md = algorithm == DigestAlgorithm::Sha256 ? EVP_sha256() : EVP_sha384();
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) return std::unexpected(failed(algorithm));
  return Digest(algorithm, std::move(ctx));
}

StorageStatus Digest::update(std::string_view bytes) {
  if (EVP_DigestUpdate(ctx_.get(), bytes.data(), bytes.size()) != 1) return std::unexpected(failed(algorithm_));
  return {};
}

StorageResult<std::vector<std::uint8_t>> Digest::finish() {
  std::vector<std::uint8_t> out(EVP_MAX_MD_SIZE);
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(ctx_.get(), out.data(), &len) != 1) return std::unexpected(failed(algorithm_));
  out.resize(len);
  return out;
}

StorageResult<std::vector<std::uint8_t>> digest(DigestAlgorithm algorithm, std::string_view bytes) {
  PLATFORM_TRY(Digest d, Digest::begin(algorithm));
  PLATFORM_TRY_VOID(d.update(bytes));
  return d.finish();
}

}  // namespace brelo::tovrel_adapter
