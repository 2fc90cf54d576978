// tovrel/runtime/diagnostics_log.h — the editor's diagnostics file and timing lines.
//
// Trace and timing lines go to standard error and, in the same moment, to a
// diagnostics file that survives one restart (the previous run's file is kept
// as "*.prev.log"). `TOVREL_LOG_FILE` names the file; "0", "off", "none" or
// "false" (any case) switch file logging off.
//
//   diagnostics_log_line("[tovrel][table][runtime][x] y");     // file only
//   log_timing_if_slow("runtime.document_index", start, 100000);
//   // stderr: "[tovrel][timing] runtime.document_index count=100000 elapsed_ms=3.21"
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tovrel::runtime {

// Where the file goes for a value of TOVREL_LOG_FILE (unset: nullopt); none
// when file logging is switched off.
std::optional<std::filesystem::path> diagnostics_log_path(std::optional<std::string_view> env_value);
// "<path stem>.prev.log" beside the file; none when the name has nothing to change.
std::optional<std::filesystem::path> previous_log_path(const std::filesystem::path& path);
// "[<seconds>.<millis>] <line>\n"; a clock before the epoch writes 0.000.
std::string diagnostics_file_line(std::string_view line, std::chrono::system_clock::time_point now);
// "[tovrel][timing] <label> count=<n> elapsed_ms=<ms, 2 decimals>", or none below 1 ms.
std::optional<std::string> timing_line(std::string_view label, std::uint64_t count, double elapsed_ms);

// One diagnostics file: opened (after keeping the previous one) on construction.
class DiagnosticsLog {
 public:
  // Writes the set-up notice to `notices` (standard error in the process-wide log).
  DiagnosticsLog(std::optional<std::filesystem::path> path, std::FILE* notices);
  ~DiagnosticsLog();
  DiagnosticsLog(const DiagnosticsLog&) = delete;
  DiagnosticsLog& operator=(const DiagnosticsLog&) = delete;
  bool is_open() const { return file_ != nullptr; }
  void write(std::string_view line);

 private:
  std::mutex mu_;
  std::FILE* file_ = nullptr;
  bool poisoned_ = false;
};

// The process-wide log, set up on first use from TOVREL_LOG_FILE.
void diagnostics_log_line(std::string_view line);
// The lock standard-error lines are written under (the same thread may retake it).
std::recursive_mutex& stderr_lock();
// Writes `line` to standard error under the lock, then to the diagnostics file.
void trace_line(std::string_view line);
void log_timing_if_slow(std::string_view label, std::chrono::steady_clock::time_point start, std::uint64_t count);

}  // namespace tovrel::runtime
