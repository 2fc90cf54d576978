#include "tovrel/runtime/diagnostics_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace tovrel::runtime {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Everything written to a notices stream, which is then closed.
std::string drain(std::FILE* f) {
  std::rewind(f);
  std::string out;
  for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(static_cast<char>(c));
  std::fclose(f);
  return out;
}

TEST(DiagnosticsLog, TheVariableChoosesOrSwitchesOffTheFile) {
  struct Case { std::optional<std::string_view> value; std::optional<fs::path> path; };
  for (const Case& c : {Case{"OFF", std::nullopt}, Case{"False", std::nullopt}, Case{"0", std::nullopt},
                        Case{" none ", std::nullopt}, Case{"no", fs::path("no")},
                        Case{"/var/log/x.log", fs::path("/var/log/x.log")}}) {
    EXPECT_EQ(diagnostics_log_path(c.value), c.path) << *c.value;
  }
  EXPECT_EQ(diagnostics_log_path(std::nullopt)->filename(), "tovrel-diagnostics.log");
  EXPECT_EQ(previous_log_path("/tmp/a/editor.log"), fs::path("/tmp/a/editor.prev.log"));
}

TEST(DiagnosticsLog, TimingAndFileLines) {
  EXPECT_FALSE(timing_line("phase", 3, 0.4));
  EXPECT_EQ(timing_line("phase", 3, 1.234), "[tovrel][timing] phase count=3 elapsed_ms=1.23");
  EXPECT_FALSE(timing_line("phase", 3, std::nan("")));
  const system_clock::time_point t{seconds(1700000000) + milliseconds(5)};
  EXPECT_EQ(diagnostics_file_line("x", t), "[1700000000.005] x\n");
  EXPECT_EQ(diagnostics_file_line("x", system_clock::time_point{} - seconds(3)), "[0.000] x\n");
}

TEST(DiagnosticsLog, KeepsExactlyOnePreviousFile) {
  const fs::path dir = fs::temp_directory_path() / ("tovrel-diag-test-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "editor.log";
  std::ofstream(file) << "run one\n";
  std::ofstream(dir / "editor.prev.log") << "run zero\n";
  {
    std::FILE* notices = std::tmpfile();
    DiagnosticsLog log(file, notices);
    ASSERT_TRUE(log.is_open());
    log.write("first line");
    EXPECT_EQ(drain(notices), "[tovrel][log] diagnostics persisted to " + file.string() + "\n");
  }
  EXPECT_EQ(read_file(dir / "editor.prev.log"), "run one\n");
  const std::string now = read_file(file);
  ASSERT_FALSE(now.empty());
  EXPECT_EQ(now.front(), '[');
  EXPECT_TRUE(now.ends_with("] first line\n")) << now;
  EXPECT_EQ(std::count(now.begin(), now.end(), '\n'), 1);
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 2u);
  fs::remove_all(dir);
}

TEST(DiagnosticsLog, AnUnwritablePathGivesOneNoticeAndNoFile) {
  const fs::path file = "/nonexistent-dir-for-tovrel/editor.log";
  std::FILE* notices = std::tmpfile();
  {
    DiagnosticsLog log(file, notices);
    EXPECT_FALSE(log.is_open());
    log.write("dropped");
  }
  // The single notice.
  EXPECT_EQ(drain(notices),
            "[tovrel][log] cannot open " + file.string() + ": No such file or directory; file logging disabled\n");
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace tovrel::runtime
