#pragma once
// A bound on the memory a step may take, for steps run inside a library that
// cannot be stopped from outside (a file reader that grows without end).
// While the ceiling lives, a thread looks at the process's data size every
// few milliseconds; once that has grown by more than the limit since the
// ceiling was set, it writes its line to standard error and ends the
// process at once with exit code 255. The data size counts what allocations
// reserve, used or not (a huge reservation trips the ceiling at once), and
// means the same under the address sanitizer, which reserves its own memory
// before main.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace platform {

class MemoryCeiling {
 public:
  // `line` is written as it stands, followed by a line end.
  MemoryCeiling(std::uint64_t limit, std::string line);
  // Stops watching.
  ~MemoryCeiling();
  MemoryCeiling(const MemoryCeiling&) = delete;
  MemoryCeiling& operator=(const MemoryCeiling&) = delete;

 private:
  void Watch(std::uint64_t ceiling);

  std::string m_line;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stop = false;
  std::thread m_watcher;
};

// The process's data size in bytes (private writable memory and stack, as
// /proc/self/statm counts it); nullopt when it cannot be read.
std::optional<std::uint64_t> DataSize();

}  // namespace platform
