#include "platform/background_work_gtk.h"

#include <glib.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace lockwren::platform {

struct BackgroundWork::Shared {
  // Main thread only.
  std::map<std::uint64_t, std::thread> threads;
  std::uint64_t next = 0;
  bool ended = false;
  // Filled by the threads as they end, emptied on the main loop.
  std::mutex lock;
  std::vector<Step> done;
};

namespace {

struct Piece {
  std::function<void()> work;
  std::function<void()> then;
};

}  // namespace

BackgroundWork::BackgroundWork() : shared_(std::make_shared<Shared>()) {}

BackgroundWork::~BackgroundWork() { finish(); }

// Takes the steps of the threads that have ended, each after joining its thread.
gboolean BackgroundWork::take_steps(gpointer data) {
  Shared& shared = **static_cast<std::shared_ptr<Shared>*>(data);
  if (shared.ended) return G_SOURCE_REMOVE;
  std::vector<Step> steps;
  {
    const std::lock_guard<std::mutex> guard(shared.lock);
    steps.swap(shared.done);
  }
  for (Step& step : steps) {
    // The thread has handed its step over and is ending.
    const auto thread = shared.threads.find(step.first);
    if (thread != shared.threads.end()) {
      thread->second.join();
      shared.threads.erase(thread);
    }
    step.second();
  }
  return G_SOURCE_REMOVE;
}

void BackgroundWork::run(std::function<void()> work, std::function<void()> then) {
  const std::uint64_t id = shared_->next++;
  const auto piece = std::make_shared<Piece>(Piece{std::move(work), std::move(then)});
  auto thread_body = [shared = shared_, id, piece] {
    piece->work();
    {
      // The step moves over whole: what it holds of the view is let go on the main thread.
      const std::lock_guard<std::mutex> guard(shared->lock);
      shared->done.emplace_back(id, std::move(piece->then));
    }
    g_idle_add_full(G_PRIORITY_DEFAULT, take_steps, new std::shared_ptr<Shared>(shared),
                    [](gpointer data) { delete static_cast<std::shared_ptr<Shared>*>(data); });
  };
  try {
    shared_->threads.emplace(id, std::thread(std::move(thread_body)));
  } catch (const std::system_error&) {
    piece->work();
    piece->then();
  }
}

void BackgroundWork::finish() {
  shared_->ended = true;
  for (auto& [id, thread] : shared_->threads) thread.join();
  shared_->threads.clear();
  std::vector<Step> dropped;
  {
    const std::lock_guard<std::mutex> guard(shared_->lock);
    dropped.swap(shared_->done);
  }
}

}  // namespace lockwren::platform
