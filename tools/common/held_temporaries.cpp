#include "held_temporaries.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#include <sys/types.h>
#include <unistd.h>
#include <csignal>

#include <thread>
#endif

namespace zyktools {
namespace {

struct held {
  std::mutex lock;
  std::vector<std::string> paths;
};

held& temporaries() {
  static held h;
  return h;
}

void remove_all(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) std::remove(path.c_str());
}

#if !defined(_WIN32)
// A writer that took its path before the stop may open it again (making an empty file) in
// the moment before the process ends. A child made here removes the files once more when
// the process is gone: it waits for the end of a pipe whose other end only the process
// holds, then unlinks, calling nothing that a child of a threaded process may not.
void remove_all_again_after_exit(const std::vector<std::string>& paths) {
  int ends[2];
  if (pipe(ends) != 0) return;
  const pid_t child = fork();
  if (child == 0) {
    close(ends[1]);
    char byte = 0;
    while (read(ends[0], &byte, 1) != 0) {
      if (errno != EINTR) break;
    }
    for (const std::string& path : paths) unlink(path.c_str());
    _exit(0);
  }
  close(ends[0]);
}
#endif

// Removes every held file and ends the process; called with nothing else to do, on the
// thread that took the stop. The lock is kept, so no file is made or renamed afterwards.
[[noreturn]] void remove_all_and_exit(int status) {
  held& h = temporaries();
  h.lock.lock();
  remove_all(h.paths);
#if defined(_WIN32)
  ExitProcess(static_cast<UINT>(status));
#else
  remove_all_again_after_exit(h.paths);
  _exit(status);
#endif
}

#if defined(_WIN32)
BOOL WINAPI on_console_stop(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  remove_all_and_exit(130);
}
#endif

}  // namespace

std::string hold_new_temporary(const std::function<std::string()>& create) {
  held& h = temporaries();
  const std::lock_guard<std::mutex> guard(h.lock);
  std::string path = create();
  h.paths.push_back(path);
  return path;
}

void release_temporary(const std::string& path) {
  held& h = temporaries();
  const std::lock_guard<std::mutex> guard(h.lock);
  const auto found = std::find(h.paths.begin(), h.paths.end(), path);
  if (found != h.paths.end()) h.paths.erase(found);
}

void remove_temporaries_on_signal() {
#if defined(_WIN32)
  SetConsoleCtrlHandler(on_console_stop, TRUE);
#else
  // The stops are taken by one thread of their own, with sigwait, so that removing the files
  // is ordinary code (a lock, strings) rather than a signal handler's. Every thread started
  // later inherits the mask and never sees them.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  std::thread([stops] {
    int signal = 0;
    while (sigwait(&stops, &signal) != 0) {
    }
    remove_all_and_exit(128 + signal);
  }).detach();
  // A write past RLIMIT_FSIZE then fails with EFBIG instead of killing the process.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
#endif
}

}  // namespace zyktools
