#include "platform/sqlite/fault_vfs_testing.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

namespace platform::sqlite::testing {

namespace {

// SQLite calls the shim through plain C function pointers, so its state is
// the process's: one shim, guarded by one mutex.
struct State {
  std::mutex m;
  sqlite3_vfs* base = nullptr;  // the wrapped VFS (the default one at first registration)
  sqlite3_vfs vfs{};
  bool live = false;  // a FaultVfs object exists
  std::string prefix;
  bool real_syncs = false;
  std::optional<std::int64_t> pinned_unix_ms;
  FaultCounts counts;
  bool armed = false;
  FaultKind kind = FaultKind::DiskFull;
  std::uint64_t nth = 0;
  bool sticky = false;
  std::uint64_t seen = 0;  // operations of the armed kind's type since arm()
  bool fired = false;
  std::string fired_file;
};

State& state() {
  static State s;
  return s;
}

struct FaultFile {
  sqlite3_file file;   // first: SQLite sees this
  sqlite3_file* real;  // the wrapped VFS's file, stored right after this struct
  const char* name;    // SQLite keeps it valid until xClose; null for temporary files
};

FaultFile* as_fault(sqlite3_file* f) { return reinterpret_cast<FaultFile*>(f); }
sqlite3_file* real_of(sqlite3_file* f) { return as_fault(f)->real; }

// Counts one operation of a watched file; the fault to inject, if this is
// the armed one.
std::optional<FaultKind> on_operation(sqlite3_file* f, FaultOp op) {
  const char* name = as_fault(f)->name;
  State& s = state();
  std::lock_guard lock(s.m);
  if (name == nullptr || !std::string_view(name).starts_with(s.prefix)) return std::nullopt;
  switch (op) {
    case FaultOp::Write: ++s.counts.writes; break;
    case FaultOp::Sync: ++s.counts.syncs; break;
    case FaultOp::Read: ++s.counts.reads; break;
  }
  if (!s.armed || fault_op(s.kind) != op) return std::nullopt;
  ++s.seen;
  if (s.seen == s.nth || (s.sticky && s.seen > s.nth)) {
    s.fired = true;
    s.fired_file = name;
    return s.kind;
  }
  return std::nullopt;
}

int x_close(sqlite3_file* f) {
  sqlite3_file* real = real_of(f);
  return real->pMethods != nullptr ? real->pMethods->xClose(real) : SQLITE_OK;
}

int x_read(sqlite3_file* f, void* buf, int amt, sqlite3_int64 offset) {
  sqlite3_file* real = real_of(f);
  const std::optional<FaultKind> fault = on_operation(f, FaultOp::Read);
  if (fault == FaultKind::ReadError) return SQLITE_IOERR_READ;
  int rc = real->pMethods->xRead(real, buf, amt, offset);
  if (fault == FaultKind::ShortRead) {
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return rc;
    const int kept = amt / 2;
    std::memset(static_cast<char*>(buf) + kept, 0, static_cast<std::size_t>(amt - kept));
    return SQLITE_IOERR_SHORT_READ;
  }
  return rc;
}

int x_write(sqlite3_file* f, const void* buf, int amt, sqlite3_int64 offset) {
  sqlite3_file* real = real_of(f);
  const std::optional<FaultKind> fault = on_operation(f, FaultOp::Write);
  if (fault == FaultKind::DiskFull) return SQLITE_FULL;
  if (fault == FaultKind::ShortWrite) {
    if (amt / 2 > 0) (void)real->pMethods->xWrite(real, buf, amt / 2, offset);
    return SQLITE_IOERR_WRITE;
  }
  return real->pMethods->xWrite(real, buf, amt, offset);
}

int x_truncate(sqlite3_file* f, sqlite3_int64 size) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xTruncate(real, size);
}

int x_sync(sqlite3_file* f, int flags) {
  sqlite3_file* real = real_of(f);
  const std::optional<FaultKind> fault = on_operation(f, FaultOp::Sync);
  if (fault == FaultKind::FailedSync) return SQLITE_IOERR_FSYNC;
  bool real_syncs = false;
  {
    State& s = state();
    std::lock_guard lock(s.m);
    real_syncs = s.real_syncs;
  }
  return real_syncs ? real->pMethods->xSync(real, flags) : SQLITE_OK;
}

int x_file_size(sqlite3_file* f, sqlite3_int64* size) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xFileSize(real, size);
}
int x_lock(sqlite3_file* f, int level) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xLock(real, level);
}
int x_unlock(sqlite3_file* f, int level) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xUnlock(real, level);
}
int x_check_reserved_lock(sqlite3_file* f, int* out) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xCheckReservedLock(real, out);
}
int x_file_control(sqlite3_file* f, int op, void* arg) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xFileControl(real, op, arg);
}
int x_sector_size(sqlite3_file* f) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xSectorSize(real);
}
int x_device_characteristics(sqlite3_file* f) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xDeviceCharacteristics(real);
}
int x_shm_map(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xShmMap(real, region, size, extend, out);
}
int x_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xShmLock(real, offset, n, flags);
}
void x_shm_barrier(sqlite3_file* f) {
  sqlite3_file* real = real_of(f);
  real->pMethods->xShmBarrier(real);
}
int x_shm_unmap(sqlite3_file* f, int delete_flag) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xShmUnmap(real, delete_flag);
}

// Version 2: shared memory for WAL, but no memory-mapped reads, so every
// page read goes through x_read and can be counted and failed.
const sqlite3_io_methods kMethods = {
    2,
    x_close,
    x_read,
    x_write,
    x_truncate,
    x_sync,
    x_file_size,
    x_lock,
    x_unlock,
    x_check_reserved_lock,
    x_file_control,
    x_sector_size,
    x_device_characteristics,
    x_shm_map,
    x_shm_lock,
    x_shm_barrier,
    x_shm_unmap,
    nullptr,
    nullptr,
};

sqlite3_vfs* base_vfs(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

int v_open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* out_flags) {
  FaultFile* ff = as_fault(f);
  ff->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + sizeof(FaultFile));
  ff->file.pMethods = nullptr;
  ff->name = name;
  sqlite3_vfs* base = base_vfs(vfs);
  int rc = base->xOpen(base, name, ff->real, flags, out_flags);
  // SQLite calls xClose whenever pMethods is set, even after a failed open.
  if (ff->real->pMethods != nullptr) ff->file.pMethods = &kMethods;
  return rc;
}

int v_delete(sqlite3_vfs* vfs, const char* name, int sync_dir) {
  return base_vfs(vfs)->xDelete(base_vfs(vfs), name, sync_dir);
}
int v_access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
  return base_vfs(vfs)->xAccess(base_vfs(vfs), name, flags, out);
}
int v_full_pathname(sqlite3_vfs* vfs, const char* name, int n, char* out) {
  return base_vfs(vfs)->xFullPathname(base_vfs(vfs), name, n, out);
}
void* v_dl_open(sqlite3_vfs* vfs, const char* name) { return base_vfs(vfs)->xDlOpen(base_vfs(vfs), name); }
void v_dl_error(sqlite3_vfs* vfs, int n, char* out) { base_vfs(vfs)->xDlError(base_vfs(vfs), n, out); }
void (*v_dl_sym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
  return base_vfs(vfs)->xDlSym(base_vfs(vfs), handle, symbol);
}
void v_dl_close(sqlite3_vfs* vfs, void* handle) { base_vfs(vfs)->xDlClose(base_vfs(vfs), handle); }
int v_randomness(sqlite3_vfs* vfs, int n, char* out) { return base_vfs(vfs)->xRandomness(base_vfs(vfs), n, out); }
int v_sleep(sqlite3_vfs* vfs, int micros) { return base_vfs(vfs)->xSleep(base_vfs(vfs), micros); }
// The Unix epoch in milliseconds since the Julian day epoch, as xCurrentTimeInt64 counts.
constexpr sqlite3_int64 kUnixEpochJulianMs = 210866760000000;

// The pinned time in Julian day milliseconds, if pinned.
std::optional<sqlite3_int64> pinned_julian_ms() {
  State& s = state();
  std::lock_guard lock(s.m);
  if (!s.pinned_unix_ms) return std::nullopt;
  return kUnixEpochJulianMs + *s.pinned_unix_ms;
}

int v_current_time(sqlite3_vfs* vfs, double* out) {
  if (auto pinned = pinned_julian_ms()) {
    *out = static_cast<double>(*pinned) / 86400000.0;
    return SQLITE_OK;
  }
  return base_vfs(vfs)->xCurrentTime(base_vfs(vfs), out);
}
int v_get_last_error(sqlite3_vfs* vfs, int n, char* out) {
  return base_vfs(vfs)->xGetLastError(base_vfs(vfs), n, out);
}
int v_current_time_int64(sqlite3_vfs* vfs, sqlite3_int64* out) {
  if (auto pinned = pinned_julian_ms()) {
    *out = *pinned;
    return SQLITE_OK;
  }
  return base_vfs(vfs)->xCurrentTimeInt64(base_vfs(vfs), out);
}
int v_set_system_call(sqlite3_vfs* vfs, const char* name, sqlite3_syscall_ptr p) {
  return base_vfs(vfs)->xSetSystemCall(base_vfs(vfs), name, p);
}
sqlite3_syscall_ptr v_get_system_call(sqlite3_vfs* vfs, const char* name) {
  return base_vfs(vfs)->xGetSystemCall(base_vfs(vfs), name);
}
const char* v_next_system_call(sqlite3_vfs* vfs, const char* name) {
  return base_vfs(vfs)->xNextSystemCall(base_vfs(vfs), name);
}

// Called with the state's mutex held.
void register_once(State& s) {
  if (s.base != nullptr) return;
  sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
  if (base == nullptr) std::abort();
  s.base = base;
  sqlite3_vfs& v = s.vfs;
  v.iVersion = base->iVersion < 3 ? base->iVersion : 3;
  v.szOsFile = static_cast<int>(sizeof(FaultFile)) + base->szOsFile;
  v.mxPathname = base->mxPathname;
  v.zName = FaultVfs::kName.data();
  v.pAppData = base;
  v.xOpen = v_open;
  v.xDelete = v_delete;
  v.xAccess = v_access;
  v.xFullPathname = v_full_pathname;
  v.xDlOpen = v_dl_open;
  v.xDlError = v_dl_error;
  v.xDlSym = v_dl_sym;
  v.xDlClose = v_dl_close;
  v.xRandomness = v_randomness;
  v.xSleep = v_sleep;
  v.xCurrentTime = v_current_time;
  v.xGetLastError = v_get_last_error;
  v.xCurrentTimeInt64 = base->iVersion >= 2 ? v_current_time_int64 : nullptr;
  v.xSetSystemCall = base->iVersion >= 3 ? v_set_system_call : nullptr;
  v.xGetSystemCall = base->iVersion >= 3 ? v_get_system_call : nullptr;
  v.xNextSystemCall = base->iVersion >= 3 ? v_next_system_call : nullptr;
  // Registered once and never unregistered: connections opened through the
  // shim may outlive the FaultVfs object that made it the default.
  if (sqlite3_vfs_register(&v, 0) != SQLITE_OK) std::abort();
}

}  // namespace

FaultOp fault_op(FaultKind kind) {
  switch (kind) {
    case FaultKind::DiskFull:
    case FaultKind::ShortWrite: return FaultOp::Write;
    case FaultKind::FailedSync: return FaultOp::Sync;
    case FaultKind::ReadError:
    case FaultKind::ShortRead: return FaultOp::Read;
  }
  return FaultOp::Write;
}

std::string_view fault_name(FaultKind kind) {
  switch (kind) {
    case FaultKind::DiskFull: return "disk full";
    case FaultKind::ShortWrite: return "short write";
    case FaultKind::FailedSync: return "failed fsync";
    case FaultKind::ReadError: return "read error";
    case FaultKind::ShortRead: return "short read";
  }
  return "?";
}

std::uint64_t FaultCounts::of(FaultOp op) const {
  switch (op) {
    case FaultOp::Write: return writes;
    case FaultOp::Sync: return syncs;
    case FaultOp::Read: return reads;
  }
  return 0;
}

std::string describe(const FaultPoint& point) {
  return std::string(fault_name(point.mode.kind)) + (point.mode.sticky ? " from operation " : " at operation ") +
         std::to_string(point.nth) + " of " + std::to_string(point.of) + (point.mode.sticky ? " on" : "");
}

std::vector<FaultPoint> fault_points(const FaultCounts& counts, std::span<const FaultMode> modes, std::uint64_t cap) {
  std::vector<FaultPoint> out;
  for (const FaultMode& mode : modes) {
    const std::uint64_t n = counts.of(fault_op(mode.kind));
    const std::uint64_t points = std::min(n, cap);
    for (std::uint64_t j = 0; j < points; ++j) {
      out.push_back({mode, points == 1 ? 1 : 1 + j * (n - 1) / (points - 1), n});
    }
  }
  return out;
}

FaultVfs::FaultVfs() {
  State& s = state();
  std::lock_guard lock(s.m);
  if (s.live) std::abort();  // one shim at a time: the state is the process's
  register_once(s);
  s.live = true;
  s.prefix.clear();
  s.real_syncs = false;
  s.pinned_unix_ms.reset();
  s.counts = {};
  s.armed = false;
  s.fired = false;
  if (sqlite3_vfs_register(&s.vfs, 1) != SQLITE_OK) std::abort();
}

FaultVfs::~FaultVfs() {
  State& s = state();
  std::lock_guard lock(s.m);
  s.armed = false;
  s.pinned_unix_ms.reset();
  s.live = false;
  (void)sqlite3_vfs_register(s.base, 1);
}

void FaultVfs::watch(const std::filesystem::path& prefix) {
  State& s = state();
  std::lock_guard lock(s.m);
  s.prefix = prefix.string();
}

FaultCounts FaultVfs::counts() const {
  State& s = state();
  std::lock_guard lock(s.m);
  return s.counts;
}

void FaultVfs::reset_counts() {
  State& s = state();
  std::lock_guard lock(s.m);
  s.counts = {};
}

void FaultVfs::arm(FaultKind kind, std::uint64_t nth, bool sticky) {
  State& s = state();
  std::lock_guard lock(s.m);
  s.armed = true;
  s.kind = kind;
  s.nth = nth;
  s.sticky = sticky;
  s.seen = 0;
  s.fired = false;
  s.fired_file.clear();
}

void FaultVfs::disarm() {
  State& s = state();
  std::lock_guard lock(s.m);
  s.armed = false;
}

bool FaultVfs::fired() const {
  State& s = state();
  std::lock_guard lock(s.m);
  return s.fired;
}

std::string FaultVfs::fired_file() const {
  State& s = state();
  std::lock_guard lock(s.m);
  return s.fired_file;
}

void FaultVfs::set_real_syncs(bool on) {
  State& s = state();
  std::lock_guard lock(s.m);
  s.real_syncs = on;
}

}  // namespace platform::sqlite::testing

namespace platform::sqlite::testing {

void FaultVfs::pin_clock(std::optional<std::int64_t> unix_ms) {
  State& s = state();
  std::lock_guard lock(s.m);
  s.pinned_unix_ms = unix_ms;
}

}  // namespace platform::sqlite::testing
