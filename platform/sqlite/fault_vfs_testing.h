// platform/sqlite/fault_vfs_testing.h — an SQLite VFS that fails chosen I/O
// operations (tests only; the product never links it).
//
// The shim wraps the process's default VFS and passes every call through,
// counting the reads, writes and syncs of the files it watches. Armed, it
// fails one of them the way a failing disk would:
//
//   platform::sqlite::testing::FaultVfs vfs;        // the default VFS while it lives
//   vfs.watch(dir);                                 // only files under dir count
//   run_the_save();
//   const auto n = vfs.counts().writes;             // how many writes the save does
//   for (std::uint64_t i = 1; i <= n; ++i) {
//     vfs.arm(FaultKind::DiskFull, i);               // the i-th write from now fails
//     EXPECT_FALSE(run_the_save());
//     EXPECT_TRUE(vfs.fired());
//     vfs.disarm();
//   }
//
// Every connection opened while a FaultVfs lives uses the shim (the stores
// open their files with the default VFS); connections keep it after that.
// Counting and arming are safe from any thread, so a database written on its
// own thread can be watched from the test's thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::sqlite::testing {

// The I/O operations the shim counts.
enum class FaultOp : std::uint8_t { Write, Sync, Read };

enum class FaultKind : std::uint8_t {
  DiskFull,    // a write fails with SQLITE_FULL, nothing written
  ShortWrite,  // a write stores its first half, then fails with SQLITE_IOERR_WRITE
  FailedSync,  // an fsync fails with SQLITE_IOERR_FSYNC, nothing flushed
  ReadError,   // a read fails with SQLITE_IOERR_READ
  ShortRead,   // a read delivers its first half (the rest zeroed) with SQLITE_IOERR_SHORT_READ
};

// The operation a fault kind fails.
FaultOp fault_op(FaultKind kind);
// "disk full", "short write", "failed fsync", "read error", "short read".
std::string_view fault_name(FaultKind kind);

struct FaultCounts {
  std::uint64_t writes = 0;
  std::uint64_t syncs = 0;
  std::uint64_t reads = 0;
  std::uint64_t of(FaultOp op) const;
};

// A fault, once or from its operation on (a disk that stays full).
struct FaultMode {
  FaultKind kind;
  bool sticky = false;
};

// The faults SQLite passes on to its caller, and a disk that stays full.
// Short reads are not among them: SQLite takes a short read of the database
// file for the file's end and goes on with zeros, so what follows is a disk
// that lies, which nothing above the file system can tell from real content.
inline constexpr FaultMode kReportedFaults[] = {{FaultKind::DiskFull},
                                                {FaultKind::DiskFull, true},
                                                {FaultKind::ShortWrite},
                                                {FaultKind::FailedSync},
                                                {FaultKind::ReadError}};

// One operation to fail: the `nth` of the `of` operations of the kind's type.
struct FaultPoint {
  FaultMode mode;
  std::uint64_t nth;
  std::uint64_t of;
};
// "disk full at operation 3 of 9", "disk full from operation 3 of 9 on".
std::string describe(const FaultPoint& point);

// The points a table tries for a call that made `counts` operations: for each
// mode every operation of its type, or, past `cap` of them, `cap` spread
// evenly with the first and the last included.
std::vector<FaultPoint> fault_points(const FaultCounts& counts, std::span<const FaultMode> modes, std::uint64_t cap);

class FaultVfs {
 public:
  // The name the shim is registered under (sqlite3_vfs_find / a "vfs=" URI).
  static constexpr std::string_view kName = "fault-injection";

  // Registers the shim (once per process), makes it the default VFS, watches
  // every file and is disarmed. Only one FaultVfs may live at a time.
  FaultVfs();
  // Disarms and makes the wrapped VFS the default again.
  ~FaultVfs();
  FaultVfs(const FaultVfs&) = delete;
  FaultVfs& operator=(const FaultVfs&) = delete;

  // From now on counts and fails only the files whose path starts with
  // `prefix` (an empty prefix: every named file; temporary files never).
  void watch(const std::filesystem::path& prefix);

  // Operations of watched files since the last reset (or construction).
  FaultCounts counts() const;
  void reset_counts();

  // Fails the `nth` (from 1) operation of the kind's type counted from this
  // call; with `sticky`, that one and every later one until disarm().
  void arm(FaultKind kind, std::uint64_t nth, bool sticky = false);
  void arm(const FaultPoint& point) { arm(point.mode.kind, point.nth, point.mode.sticky); }
  void disarm();
  // Whether the armed fault has failed an operation since arm(), and the
  // path of the file it failed (the last one, when sticky).
  bool fired() const;
  std::string fired_file() const;

  // Off (the default), syncs are counted and may fail but never reach the
  // disk: these tests never lose power, and a flush only costs time.
  void set_real_syncs(bool on);

  // SQLite's own clock ('now' in SQL) reads `unix_ms` on connections through
  // the shim until unpinned (nullopt) or the shim goes, so rows stamped by
  // SQL compare equal across runs.
  void pin_clock(std::optional<std::int64_t> unix_ms);
};

}  // namespace platform::sqlite::testing
