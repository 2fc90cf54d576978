// Tests of the temporary names of atomic document writes.
#include "brelo/tovrel_adapter/temp_document_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <string>

namespace brelo::tovrel_adapter {
namespace {

TEST(TempDocumentPathTest, TempDocumentJsonPaths) {
  const std::string pid = std::to_string(::getpid());
  const std::string uuid = "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}";
  struct Case {
    std::filesystem::path in;
    std::string dir;   // expected parent
    std::string name;  // expected name before ".sync-"
  };
  const Case cases[] = {
      {"ws/notes.json", "ws", "notes.json"},
      {"ws/sub/", "ws", "sub"},  // a trailing separator does not hide the component
      {"/", "/", "document.json"},
      {"ws/..", "ws/..", "document.json"},
      {"ws/\xff\xfe", "ws", "document.json"},
  };
  for (const auto& c : cases) {
    auto p = temp_document_json_path(c.in);
    EXPECT_EQ(p.parent_path(), std::filesystem::path(c.dir)) << c.in;
    const std::regex pattern("\\." + std::regex_replace(c.name, std::regex("\\."), "\\.") + "\\.sync-" + pid + "-" +
                             uuid + "\\.tmp");
    EXPECT_TRUE(std::regex_match(p.filename().string(), pattern)) << p;
  }
  EXPECT_NE(temp_document_json_path("ws/a.json"), temp_document_json_path("ws/a.json"));
}

}  // namespace
}  // namespace brelo::tovrel_adapter
