#include "platform/base/log.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ansicolor_sink.h>
#include <spdlog/sinks/dist_sink.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/base/debug_format.h"
#include "platform/base/thread.h"

namespace platform::base::log {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// Module paths are made of identifier characters and "::" separators.
bool valid_module_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == ':' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// The calling thread's full name, for the "[thread]" part of a line.
class ThreadNameFlag final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg&, const std::tm&, spdlog::memory_buf_t& dest) override {
    const std::string name = current_thread_name();
    dest.append(name.data(), name.data() + name.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<ThreadNameFlag>(); }
};

// "TRACE", "DEBUG", "INFO ", "WARN ", "ERROR".
class LevelFlag final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
    std::string_view text;
    switch (msg.level) {
      case spdlog::level::trace: text = "TRACE"; break;
      case spdlog::level::debug: text = "DEBUG"; break;
      case spdlog::level::info: text = "INFO "; break;
      case spdlog::level::warn: text = "WARN "; break;
      default: text = "ERROR"; break;
    }
    dest.append(text.data(), text.data() + text.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelFlag>(); }
};

struct State {
  std::mutex mu;
  bool initialised = false;
  Filter filter;
  std::shared_ptr<spdlog::sinks::dist_sink_mt> sink = std::make_shared<spdlog::sinks::dist_sink_mt>();
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
};

State& state() {
  static auto* s = new State();  // never destroyed: loggers may be used during exit
  return *s;
}

void install_sink(State& s, bool allow_color) {
  const bool color = allow_color && !no_color_requested();
  auto console = std::make_shared<spdlog::sinks::ansicolor_stderr_sink_mt>(
      color ? spdlog::color_mode::automatic : spdlog::color_mode::never);
  auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc);
  formatter->add_flag<LevelFlag>('*');
  formatter->add_flag<ThreadNameFlag>('N');
  formatter->set_pattern("%Y-%m-%dT%H:%M:%S.%eZ %^%*%$ %n [%N] %v");
  console->set_formatter(std::move(formatter));
  s.sink->set_sinks({console});
}

void apply_levels(State& s) {
  for (auto& [name, lg] : s.loggers) lg->set_level(to_spdlog(s.filter.level_for(name)));
}

// Called with the lock held: the first use of logging without init() gets
// the default set-up.
void ensure_initialised(State& s) {
  if (s.initialised) return;
  s.initialised = true;
  s.filter = Filter::parse(kDefaultFilter);
  install_sink(s, true);
}

}  // namespace

std::optional<Level> parse_level(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower == "trace") return Level::Trace;
  if (lower == "debug") return Level::Debug;
  if (lower == "info") return Level::Info;
  if (lower == "warn" || lower == "warning") return Level::Warn;
  if (lower == "error") return Level::Error;
  if (lower == "off") return Level::Off;
  return std::nullopt;
}

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Trace: return "trace";
    case Level::Debug: return "debug";
    case Level::Info: return "info";
    case Level::Warn: return "warn";
    case Level::Error: return "error";
    case Level::Off: return "off";
  }
  return "off";
}

spdlog::level::level_enum to_spdlog(Level level) {
  switch (level) {
    case Level::Trace: return spdlog::level::trace;
    case Level::Debug: return spdlog::level::debug;
    case Level::Info: return spdlog::level::info;
    case Level::Warn: return spdlog::level::warn;
    case Level::Error: return spdlog::level::err;
    case Level::Off: return spdlog::level::off;
  }
  return spdlog::level::off;
}

Filter Filter::parse(std::string_view text, std::vector<std::string>* warnings) {
  Filter f;
  bool has_default = false;
  bool any = false;
  auto warn = [&](std::string_view directive, std::string_view why) {
    if (warnings != nullptr) warnings->push_back(fmt::format("invalid logging directive '{}' ({}), ignoring it", directive, why));
  };
  std::size_t pos = 0;
  while (pos <= text.size()) {
    const std::size_t comma = text.find(',', pos);
    const std::string_view raw = text.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
    pos = comma == std::string_view::npos ? text.size() + 1 : comma + 1;
    const std::string_view d = trim(raw);
    if (d.empty()) continue;

    const std::size_t eq = d.find('=');
    if (eq == std::string_view::npos) {
      if (auto level = parse_level(d)) {
        f.default_ = *level;
        has_default = true;
        any = true;
      } else if (valid_module_name(d)) {
        f.directives_.push_back({std::string(d), Level::Trace});  // a bare module: everything
        any = true;
      } else {
        warn(d, "not a level or module name");
      }
      continue;
    }
    const std::string_view name = trim(d.substr(0, eq));
    const std::string_view level_text = trim(d.substr(eq + 1));
    if (level_text.find('=') != std::string_view::npos) {
      warn(d, "more than one '='");
      continue;
    }
    if (!valid_module_name(name)) {
      warn(d, "not a module name");
      continue;
    }
    std::optional<Level> level = level_text.empty() ? std::optional<Level>(Level::Trace) : parse_level(level_text);
    if (!level) {
      warn(d, "unknown level");
      continue;
    }
    f.directives_.push_back({std::string(name), *level});
    any = true;
  }
  // With directives for some modules only, every other module is quiet.
  if (!has_default) f.default_ = any ? Level::Off : Level::Error;
  return f;
}

Level Filter::level_for(std::string_view module) const {
  const Directive* best = nullptr;
  for (const auto& d : directives_) {
    if (!module.starts_with(d.module)) continue;
    if (best == nullptr || d.module.size() >= best->module.size()) best = &d;
  }
  return best != nullptr ? best->level : default_;
}

bool Filter::enabled(std::string_view module, Level level) const {
  const Level threshold = level_for(module);
  return threshold != Level::Off && level != Level::Off && level >= threshold;
}

bool no_color_requested() {
  const char* v = std::getenv("NO_COLOR");
  return v != nullptr && v[0] != '\0';
}

void init(const InitOptions& options) {
  std::string text = options.filter;
  if (!options.env_var.empty()) {
    if (const char* v = std::getenv(options.env_var.c_str()); v != nullptr && v[0] != '\0') text = v;
  }
  std::vector<std::string> warnings;
  Filter filter = Filter::parse(text, &warnings);
  {
    auto& s = state();
    std::lock_guard lock(s.mu);
    s.initialised = true;
    s.filter = std::move(filter);
    install_sink(s, options.allow_color);
    apply_levels(s);
  }
  for (const auto& w : warnings) std::fprintf(stderr, "warning: %s\n", w.c_str());
}

void set_filter(const Filter& filter) {
  auto& s = state();
  std::lock_guard lock(s.mu);
  ensure_initialised(s);
  s.filter = filter;
  apply_levels(s);
}

Filter current_filter() {
  auto& s = state();
  std::lock_guard lock(s.mu);
  ensure_initialised(s);
  return s.filter;
}

spdlog::logger& logger(std::string_view module) {
  auto& s = state();
  std::lock_guard lock(s.mu);
  ensure_initialised(s);
  if (auto it = s.loggers.find(module); it != s.loggers.end()) return *it->second;
  auto lg = std::make_shared<spdlog::logger>(std::string(module), s.sink);
  lg->set_level(to_spdlog(s.filter.level_for(module)));
  lg->flush_on(spdlog::level::warn);
  auto& ref = *lg;
  s.loggers.emplace(std::string(module), std::move(lg));
  return ref;
}

void Fields::append_value(std::string_view value) {
  bool quote = value.empty();
  for (char c : value) {
    if (c == ' ' || c == '"' || c == '=' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      quote = true;
      break;
    }
  }
  if (quote) {
    debug_quote(text_, value);
  } else {
    text_ += value;
  }
}

std::string fields(std::initializer_list<Field> items) {
  Fields f;
  for (const auto& item : items) f.add(item.key, item.value);
  return f.str();
}

}  // namespace platform::base::log
