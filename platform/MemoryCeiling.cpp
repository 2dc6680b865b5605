/*
 * Samples the process's data size from a second thread and ends the process once a sample passes a
 * fixed ceiling. The constructor turns the limit into an absolute ceiling and starts the thread;
 * the destructor raises the stop flag under the mutex, wakes the thread and joins it. If the first
 * sample fails, no thread starts and nothing is bounded.
 */
#include "MemoryCeiling.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace platform {

namespace {

constexpr std::chrono::milliseconds kLookEvery{5};

}  // namespace

std::optional<std::uint64_t> DataSize() {
  // No allocation here: the watcher reads while memory runs out.
  const int file = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (file < 0) return std::nullopt;
  char text[256];
  const ssize_t length = ::read(file, text, sizeof text - 1);
  ::close(file);
  if (length <= 0) return std::nullopt;
  text[length] = '\0';
  // size resident shared text lib data dt, in pages.
  const char* at = text;
  // Skipping five fields, size to lib, leaves the pointer on data, the sixth.
  for (int field = 0; field < 5; ++field) {
    while (*at && *at != ' ') ++at;
    if (!*at) return std::nullopt;
    ++at;
  }
  char* end = nullptr;
  const unsigned long long pages = std::strtoull(at, &end, 10);
  if (end == at) return std::nullopt;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

MemoryCeiling::MemoryCeiling(std::uint64_t limit, std::string line) : m_line(std::move(line)) {
  const std::optional<std::uint64_t> start = DataSize();
  if (!start) return;  // nothing to watch
  const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  // The sum is capped at the largest value, so a huge limit cannot wrap to a low ceiling.
  m_watcher = std::thread(&MemoryCeiling::Watch, this, limit > most - *start ? most : *start + limit);
}

MemoryCeiling::~MemoryCeiling() {
  if (!m_watcher.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_one();
  m_watcher.join();
}

void MemoryCeiling::Watch(std::uint64_t ceiling) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // The wait releases the mutex, which lets the destructor set the flag, and a failed sample only
  // skips that round.
  while (!m_wake.wait_for(lock, kLookEvery, [this] { return m_stop; })) {
    const std::optional<std::uint64_t> size = DataSize();
    if (!size || *size <= ceiling) continue;
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", m_line.c_str());
    // No destructors or exit handlers run here, hence the flush of standard output above.
    std::_Exit(255);
  }
}

}  // namespace platform
