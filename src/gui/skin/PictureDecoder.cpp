#include "gui/skin/PictureDecoder.h"

#include <utility>

namespace t740 {

PictureDecoder::~PictureDecoder() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(queue_);
    }
    // What the tasks hold goes here, before the thread is waited for.
    dropped.clear();
    if (thread_.joinable()) thread_.join();
}

void PictureDecoder::Post(std::function<void()> task) {
    std::unique_lock lock(mutex_);
    queue_.push_back(std::move(task));
    if (running_) return;
    running_ = true;
    // A thread that ran out of work has left its loop or is about to: waiting
    // for it costs nothing.
    std::thread previous = std::move(thread_);
    thread_ = std::thread([this] { Run(); });
    lock.unlock();
    if (previous.joinable()) previous.join();
}

void PictureDecoder::Run() {
    std::unique_lock lock(mutex_);
    while (!queue_.empty()) {
        std::function<void()> task = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        task();
        task = nullptr; // what it holds goes on this thread, outside the lock
        lock.lock();
    }
    running_ = false;
}

} // namespace t740
