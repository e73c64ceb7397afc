#pragma once
// The main loop's answers while a probe lives, for the launch benchmarks: a task is posted to it
// from another thread every 5 ms, and the longest any of them waited to run is the longest
// answer. An optional step runs on the main thread inside each posted task (a benchmark's look
// at what the main thread alone may read).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "platform/foundation/RunLoop.h"

namespace orvbench {

class AnswerProbe {
public:
    explicit AnswerProbe(std::function<void()> onMain = {})
        : onMain_(std::make_shared<std::function<void()>>(std::move(onMain))), thread_([this] {
              while (!stop_.load()) {
                  auto ran = std::make_shared<std::atomic<bool>>(false);
                  const auto sent = std::chrono::steady_clock::now();
                  // Held by the task, which may run after the probe has gone.
                  orv::RunLoop::main().post([ran, step = onMain_] {
                      if (*step) (*step)();
                      ran->store(true);
                  });
                  while (!ran->load() && !stop_.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
                  const int64_t waited =
                      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - sent).count();
                  if (ran->load() && waited > longestNs_.load()) longestNs_.store(waited);
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          }) {}
    ~AnswerProbe() { stopped(); }
    // The longest answer in ms; the probe stops. Call it from the main thread, or once the main
    // loop runs no more of its tasks.
    double stopped() {
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
        return double(longestNs_.load()) / 1e6;
    }

private:
    std::shared_ptr<std::function<void()>> onMain_;
    std::atomic<bool> stop_{false};
    std::atomic<int64_t> longestNs_{0};
    std::thread thread_;
};

inline double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace orvbench
