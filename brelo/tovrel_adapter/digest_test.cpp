// Tests that a refused OpenSSL digest reaches the caller as the store's error.
#include "brelo/tovrel_adapter/digest.h"

#include <gtest/gtest.h>
#include <openssl/crypto.h>
#include <openssl/provider.h>

#include "brelo/tovrel_adapter/checkpoint.h"
#include "brelo/tovrel_adapter/content_store.h"
#include "brelo/tovrel_adapter/migrations.h"
#include "brelo/tovrel_adapter/content_store_testing.h"

namespace brelo::tovrel_adapter {
namespace {

using namespace testing;

// While alive, this thread's OpenSSL default context offers no algorithm at
// all (only the "null" provider is loaded), so every digest is refused.
class NoDigestProvider {
 public:
  NoDigestProvider() : ctx_(OSSL_LIB_CTX_new()), null_(OSSL_PROVIDER_load(ctx_, "null")) {
    previous_ = OSSL_LIB_CTX_set0_default(ctx_);
  }
  ~NoDigestProvider() {
    OSSL_LIB_CTX_set0_default(previous_);
    OSSL_PROVIDER_unload(null_);
    OSSL_LIB_CTX_free(ctx_);
  }
  NoDigestProvider(const NoDigestProvider&) = delete;
  NoDigestProvider& operator=(const NoDigestProvider&) = delete;

 private:
  OSSL_LIB_CTX* ctx_;
  OSSL_PROVIDER* null_;
  OSSL_LIB_CTX* previous_ = nullptr;
};

TEST(Digest, AnswersTheAlgorithmsBytes) {
  EXPECT_EQ(lower_hex(digest(DigestAlgorithm::Sha256, "abc").value()),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(lower_hex(digest(DigestAlgorithm::Sha384, "abc").value()),
            "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed"
            "8086072ba1e7cc2358baeca134c825a7");
  EXPECT_EQ(checkpoint_checksum("abc").value(), 13436514500253700074u);
  // Fed in parts, the same bytes give the same digest.
  auto d = Digest::begin(DigestAlgorithm::Sha256);
  ASSERT_TRUE(d.has_value());
  ASSERT_TRUE(d->update("a").has_value());
  ASSERT_TRUE(d->update("bc").has_value());
  EXPECT_EQ(d->finish().value(), digest(DigestAlgorithm::Sha256, "abc").value());
}

TEST(Digest, RefusedDigestIsTheStoresBackendError) {
  NoDigestProvider none;
  struct Case {
    StorageResult<std::vector<std::uint8_t>> result;
    std::string text;
  };
  const Case cases[] = {
      {digest(DigestAlgorithm::Sha256, "abc"), "local content store storage failed: SHA-256 digest failed"},
      {digest(DigestAlgorithm::Sha384, "abc"), "local content store storage failed: SHA-384 digest failed"},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.result.has_value());
    EXPECT_EQ(display(c.result.error()), c.text);
  }
  ASSERT_FALSE(checkpoint_checksum("abc").has_value());
  EXPECT_EQ(display(checkpoint_checksum("abc").error()), "local content store storage failed: SHA-256 digest failed");
  EXPECT_FALSE(sha384("abc").has_value());
}

TEST(Digest, StoreWritesNothingItCannotChecksum) {
  TempDir dir;
  auto store = open_store(dir.file());
  ASSERT_TRUE(store->load_document(load_request(7)).has_value());
  const EditTransaction tx = make_transaction(42);
  {
    NoDigestProvider none;
    auto checkpoint = store->write_checkpoint(7);
    ASSERT_FALSE(checkpoint.has_value());
    EXPECT_EQ(display(checkpoint.error()), "local content store storage failed: SHA-256 digest failed");
    auto undo = store->save_undo_blob(7, 3, 10, tx);
    ASSERT_FALSE(undo.has_value());
    EXPECT_EQ(display(undo.error()), "local content store storage failed: SHA-256 digest failed");
  }
  // With digests back, nothing half-written stands in the way.
  EXPECT_FALSE(store->recover_document(7)->has_value());
  EXPECT_TRUE(store->write_checkpoint(7).has_value());
  EXPECT_TRUE(store->save_undo_blob(7, 3, 10, tx).has_value());
}

}  // namespace
}  // namespace brelo::tovrel_adapter
