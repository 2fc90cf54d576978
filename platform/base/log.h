// platform/base/log.h — structured logging with per-module levels (spdlog).
//
// Start-up (once, early):
//   log::init({.filter = "info,notes_repository=debug", .env_var = "NOTES_LOG"});
//                                                  // filter from $NOTES_LOG, else the one given
//   log::init({.filter = "warn,notes_ui::shell=trace"});
// The application passes its own filter; without one it is kDefaultFilter.
//
// In a module (cache the logger; it follows later filter changes):
//   static auto& lg = log::logger("notes_repository");
//   lg.info("[apply_headless_edit_async] opened {}", path);
//   lg.debug("sync round {}", log::fields({{"files", 3}, {"ms", 12}}));   // "sync round files=3 ms=12"
//   if (lg.should_log(log::Level::Trace)) { ... expensive ... }
//
// Filter syntax: comma-separated directives, each `level`, `module` or
// `module=level`; levels trace, debug, info, warn, error, off (any case).
// A bare level sets the default; a bare module enables everything for it.
// A module directive applies to every module name that starts with it
// (`notes_ui` covers `notes_ui::shell::notes_panel`); the longest match wins.
// Invalid directives are skipped with a warning on standard error.
//
// Colour is off when NO_COLOR is set to a non-empty value (and when standard
// error is not a terminal). Lines go to standard error:
//   2024-05-01T10:00:00.123Z INFO  notes_repository [notes-sqlite-writer] message
//
// Secrets never reach the log: there is deliberately no helper that dumps a
// whole struct; log the fields you mean to show.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <spdlog/logger.h>

#include "platform/base/format.h"

namespace platform::base::log {

enum class Level { Trace, Debug, Info, Warn, Error, Off };

// The filter of logging used without init() and of init() given none.
inline constexpr std::string_view kDefaultFilter = "info";

// "trace", "debug", "info", "warn", "error", "off" (also "warning"); any case.
std::optional<Level> parse_level(std::string_view text);
std::string_view level_name(Level level);  // lower case
spdlog::level::level_enum to_spdlog(Level level);

// A parsed filter.
class Filter {
 public:
  struct Directive {
    std::string module;  // empty: the default level
    Level level;
    friend bool operator==(const Directive&, const Directive&) = default;
  };

  Filter() = default;
  // Parses `text`; invalid directives are dropped and described in `warnings`
  // when given (otherwise silently).
  static Filter parse(std::string_view text, std::vector<std::string>* warnings = nullptr);

  // The level that applies to `module`: the longest module directive that
  // is a prefix of it, else the default. Without a bare level the default is
  // Off when the filter names modules, and Error when it is empty.
  Level level_for(std::string_view module) const;
  bool enabled(std::string_view module, Level level) const;

  const std::vector<Directive>& directives() const { return directives_; }
  Level default_level() const { return default_; }

 private:
  std::vector<Directive> directives_;  // module directives, in input order (later wins on equal names)
  Level default_ = Level::Error;

};

struct InitOptions {
  // Filter text; used when env_var is empty or unset/empty in the environment.
  std::string filter = std::string(kDefaultFilter);
  // Environment variable holding the filter (e.g. "NOTES_SYNC_LOG"); empty: none.
  std::string env_var{};
  // Colour: automatic (terminal and NO_COLOR unset/empty) unless forced off.
  bool allow_color = true;
};

// Installs the sink and the filter. Can be called again: existing loggers
// take the new levels. Invalid directives are reported as warnings.
void init(const InitOptions& options = {});

// Replaces the filter only.
void set_filter(const Filter& filter);
Filter current_filter();

// The logger for a module; created on first use with the filter's level.
// The reference stays valid for the life of the process.
spdlog::logger& logger(std::string_view module);

// Whether NO_COLOR (non-empty) asks for plain output.
bool no_color_requested();

// key=value pairs, space-separated. Strings that are empty or hold blanks,
// '"' or '=' are written debug-quoted ("a b" -> "\"a b\"").
class Fields {
 public:
  template <class V>
  Fields& add(std::string_view key, const V& value) {
    if (!text_.empty()) text_ += ' ';
    text_ += key;
    text_ += '=';
    append_value(fmt::format("{}", value));
    return *this;
  }
  Fields& add(std::string_view key, std::string_view value) {
    if (!text_.empty()) text_ += ' ';
    text_ += key;
    text_ += '=';
    append_value(value);
    return *this;
  }
  Fields& add(std::string_view key, const char* value) { return add(key, std::string_view(value)); }
  Fields& add(std::string_view key, const std::string& value) { return add(key, std::string_view(value)); }

  const std::string& str() const { return text_; }

 private:
  void append_value(std::string_view value);
  std::string text_;
};

// One-shot form: fields({{"files", 3}, {"name", "x"}}) for values already
// formatted into strings or numbers.
struct Field {
  std::string key;
  std::string value;
  template <class V>
  Field(std::string_view k, const V& v) : key(k), value(fmt::format("{}", v)) {}
};
std::string fields(std::initializer_list<Field> items);

}  // namespace platform::base::log
