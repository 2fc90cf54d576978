#include "tovrel/runtime/diagnostics_log.h"

#include <cstdlib>
#include <system_error>

#include "platform/base/format.h"
#include "platform/base/unicode.h"

namespace tovrel::runtime {

namespace fs = std::filesystem;

namespace {
bool is_off_value(std::string_view v) {
  std::string lower(v);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower == "0" || lower == "off" || lower == "none" || lower == "false";
}
}  // namespace

std::optional<fs::path> diagnostics_log_path(std::optional<std::string_view> env_value) {
  if (env_value) {
    const std::string_view v = platform::base::trim_white_space(*env_value);
    if (is_off_value(v)) return std::nullopt;
    if (!v.empty()) return fs::path(std::string(v));
  }
  std::error_code ec;
  fs::path tmp = fs::temp_directory_path(ec);
  if (ec) tmp = "/tmp";
  return tmp / "tovrel-diagnostics.log";
}

std::optional<fs::path> previous_log_path(const fs::path& path) {
  if (!path.has_filename() || path.filename() == "." || path.filename() == "..") return std::nullopt;
  fs::path prev = path;
  prev.replace_extension("prev.log");
  if (prev == path) return std::nullopt;
  return prev;
}

std::string diagnostics_file_line(std::string_view line, std::chrono::system_clock::time_point now) {
  const auto since = now.time_since_epoch();
  std::int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  if (since.count() < 0) ms = 0;
  return fmt::format("[{}.{:03}] {}\n", ms / 1000, ms % 1000, line);
}

std::optional<std::string> timing_line(std::string_view label, std::uint64_t count, double elapsed_ms) {
  if (!(elapsed_ms >= 1.0)) return std::nullopt;
  return fmt::format("[tovrel][timing] {} count={} elapsed_ms={:.2f}", label, count, elapsed_ms);
}

DiagnosticsLog::DiagnosticsLog(std::optional<fs::path> path, std::FILE* notices) {
  if (!path) return;
  std::error_code ec;
  if (auto prev = previous_log_path(*path); prev && fs::exists(*path, ec)) fs::rename(*path, *prev, ec);
  file_ = std::fopen(path->c_str(), "a");
  if (file_ != nullptr) {
    if (notices) std::fprintf(notices, "[tovrel][log] diagnostics persisted to %s\n", path->c_str());
  } else if (notices) {
    const std::string why = std::error_code(errno, std::generic_category()).message();
    std::fprintf(notices, "[tovrel][log] cannot open %s: %s; file logging disabled\n", path->c_str(), why.c_str());
  }
}

DiagnosticsLog::~DiagnosticsLog() {
  if (file_ != nullptr) std::fclose(file_);
}

void DiagnosticsLog::write(std::string_view line) {
  if (file_ == nullptr) return;
  std::lock_guard lock(mu_);
  if (poisoned_) return;
  // A writer that fails part-way leaves the file in an unknown state; like a
  // poisoned lock, nothing more is written after it.
  try {
    const std::string text = diagnostics_file_line(line, std::chrono::system_clock::now());
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
  } catch (...) {
    poisoned_ = true;
  }
}

namespace {
DiagnosticsLog& process_log() {
  static DiagnosticsLog* log = [] {
    const char* v = std::getenv("TOVREL_LOG_FILE");
    return new DiagnosticsLog(diagnostics_log_path(v ? std::optional<std::string_view>(v) : std::nullopt), stderr);
  }();
  return *log;
}
}  // namespace

void diagnostics_log_line(std::string_view line) { process_log().write(line); }

std::recursive_mutex& stderr_lock() {
  static std::recursive_mutex mu;
  return mu;
}

void trace_line(std::string_view line) {
  {
    std::lock_guard lock(stderr_lock());
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
  diagnostics_log_line(line);
}

void log_timing_if_slow(std::string_view label, std::chrono::steady_clock::time_point start, std::uint64_t count) {
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (auto line = timing_line(label, count, ms)) trace_line(*line);
}

}  // namespace tovrel::runtime
