// Work that runs on threads of its own while the window goes on drawing and answering, each piece
// followed by a step on the main loop.
#pragma once

#include <glib.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace lockwren::platform {

class BackgroundWork {
 public:
  BackgroundWork();
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;
  ~BackgroundWork();

  // Runs `work` on a new thread, then `then` on the main loop. When no thread can be started, both
  // run here and now: the window waits, but the work is done.
  void run(std::function<void()> work, std::function<void()> then);

  // Once the main loop has ended: waits for the threads still running and drops the steps that
  // were never taken, so that nothing runs on while the program ends.
  void finish();

 private:
  using Step = std::pair<std::uint64_t, std::function<void()>>;
  struct Shared;
  static gboolean take_steps(gpointer data);
  std::shared_ptr<Shared> shared_;
};

}  // namespace lockwren::platform
