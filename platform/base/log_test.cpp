#include "platform/base/log.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/base/thread.h"

namespace platform::base::log {
namespace {

InitOptions with_filter(std::string filter) {
  InitOptions o;
  o.filter = std::move(filter);
  return o;
}

InitOptions from_env(std::string var) {
  InitOptions o;
  o.env_var = std::move(var);
  return o;
}

TEST(LogFilter, ParsesDirectives) {
  struct Case {
    const char* text;
    Level default_level;
    std::vector<Filter::Directive> directives;
    std::size_t warnings;
  };
  const Case cases[] = {
      {"info,notes_repository=debug", Level::Info, {{"notes_repository", Level::Debug}}, 0},
      {"", Level::Error, {}, 0},
      {" warn , notes_ui::shell = TRACE ", Level::Warn, {{"notes_ui::shell", Level::Trace}}, 0},
      {"notes_sync", Level::Off, {{"notes_sync", Level::Trace}}, 0},   // bare module: everything
      {"notes_sync=", Level::Off, {{"notes_sync", Level::Trace}}, 0},
      {"debug,info", Level::Info, {}, 0},                              // the last default wins
      {"Warning,x=OFF", Level::Warn, {{"x", Level::Off}}, 0},
      {"info,notes=loud", Level::Info, {}, 1},                         // unknown level
      {"info,=debug", Level::Info, {}, 1},                             // no module
      {"info,a=b=c", Level::Info, {}, 1},
      {"info,bad name=debug,ok=warn", Level::Info, {{"ok", Level::Warn}}, 1},
      {"info,,", Level::Info, {}, 0},
      {"notes=loud", Level::Error, {}, 1},                             // nothing valid: like empty
  };
  for (const auto& c : cases) {
    std::vector<std::string> warnings;
    const Filter f = Filter::parse(c.text, &warnings);
    EXPECT_EQ(f.default_level(), c.default_level) << c.text;
    EXPECT_EQ(f.directives(), c.directives) << c.text;
    EXPECT_EQ(warnings.size(), c.warnings) << c.text;
  }
  std::vector<std::string> warnings;
  Filter::parse("info,notes=loud", &warnings);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("notes=loud"), std::string::npos);
}

TEST(LogFilter, LongestPrefixWins) {
  const Filter f = Filter::parse("warn,notes=info,notes_ui=debug,notes_ui::shell=trace,notes_ui::shell::tray=off");
  struct Case {
    const char* module;
    Level level;
  };
  const Case cases[] = {
      {"pryne_engine", Level::Warn},
      {"notes", Level::Info},
      {"notes_repository", Level::Info},       // "notes" is a prefix of it
      {"notes_ui", Level::Debug},
      {"notes_ui::kit", Level::Debug},
      {"notes_ui::shell::notes_panel", Level::Trace},
      {"notes_ui::shell::tray", Level::Off},
  };
  for (const auto& c : cases) EXPECT_EQ(f.level_for(c.module), c.level) << c.module;
  EXPECT_TRUE(f.enabled("notes_ui::kit", Level::Debug));
  EXPECT_FALSE(f.enabled("notes_ui::kit", Level::Trace));
  EXPECT_FALSE(f.enabled("notes_ui::shell::tray", Level::Error));
  // Equal names: the later directive wins.
  EXPECT_EQ(Filter::parse("x=debug,x=error").level_for("x"), Level::Error);
  // The default filter.
  const Filter d = Filter::parse(kDefaultFilter);
  EXPECT_EQ(d.level_for("notes_repository::stream"), Level::Info);
  EXPECT_TRUE(d.directives().empty());
}

TEST(Log, LinesCarryLevelModuleAndThread) {
  ::setenv("NO_COLOR", "1", 1);
  EXPECT_TRUE(no_color_requested());
  init(with_filter("info,notes_repository=debug"));
  auto& repo = logger("notes_repository");
  auto& ui = logger("notes_ui::shell");
  testing::internal::CaptureStderr();
  repo.debug("[apply_headless_edit_async] opened {}", "a.md");
  ui.debug("hidden");
  ui.warn("shown {}", fields({{"files", 3}, {"name", "a b"}}));
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("DEBUG notes_repository [main] [apply_headless_edit_async] opened a.md\n"), std::string::npos)
      << out;
  EXPECT_EQ(out.find("hidden"), std::string::npos);
  EXPECT_NE(out.find("WARN  notes_ui::shell [main] shown files=3 name=\"a b\"\n"), std::string::npos) << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos);  // no colour codes
  ::unsetenv("NO_COLOR");
  ::setenv("NO_COLOR", "", 1);
  EXPECT_FALSE(no_color_requested());  // empty does not count
  ::unsetenv("NO_COLOR");
}

TEST(Log, FilterFromEnvironmentAppliesToExistingLoggers) {
  auto& lg = logger("notes_sync_test");
  ::setenv("PLATFORM_TEST_LOG_FILTER", "error,notes_sync_test=trace", 1);
  init(from_env("PLATFORM_TEST_LOG_FILTER"));
  EXPECT_TRUE(lg.should_log(spdlog::level::trace));
  EXPECT_FALSE(logger("other_module").should_log(spdlog::level::warn));
  ::unsetenv("PLATFORM_TEST_LOG_FILTER");
  init(from_env("PLATFORM_TEST_LOG_FILTER"));  // unset: the given default
  EXPECT_FALSE(lg.should_log(spdlog::level::trace));
  EXPECT_TRUE(lg.should_log(spdlog::level::info));
  set_filter(Filter::parse("off"));
  EXPECT_FALSE(lg.should_log(spdlog::level::err));
  init();
}

TEST(Log, InvalidDirectivesAreReportedAsWarnings) {
  testing::internal::CaptureStderr();
  init(with_filter("info,notes=loud"));
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("warning: invalid logging directive 'notes=loud'"), std::string::npos) << out;
  EXPECT_EQ(current_filter().default_level(), Level::Info);
  init();
}

TEST(Log, FieldsQuoteOnlyWhenNeeded) {
  Fields f;
  f.add("block", 12).add("kind", "para").add("text", "two words").add("empty", "").add("eq", "a=b").add("f", 1.5);
  EXPECT_EQ(f.str(), R"(block=12 kind=para text="two words" empty="" eq="a=b" f=1.5)");
}

}  // namespace
}  // namespace platform::base::log
