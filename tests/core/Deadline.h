// Catches a call that never returns: it runs on a thread of its own and the test
// waits a bounded time for it. A call that overruns is left running (the thread
// is detached), so the call must own everything it touches: capture by value or
// through a shared_ptr, never a reference to the test's locals.
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <utility>

template <class F>
bool FinishesWithin(std::chrono::milliseconds limit, F call) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([done, call = std::move(call)]() mutable {
        call();
        done->set_value();
    }).detach();
    return finished.wait_for(limit) == std::future_status::ready;
}
