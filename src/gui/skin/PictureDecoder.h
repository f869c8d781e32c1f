// Work done ahead of a window's use on one thread of the window's own: its
// pictures decoded before they are drawn.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace t740 {

// Runs what is posted on one thread, in the order posted: a thread each would
// cost a memory arena each. The thread ends when it runs out of work, so an
// idle program keeps none. Whoever owns the decoder outlives everything its
// thread does: destroying it drops what is still queued and joins the thread.
class PictureDecoder {
public:
    PictureDecoder() = default;
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;
    ~PictureDecoder();

    void Post(std::function<void()> task);

private:
    void Run();

    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
    bool running_ = false;
    std::thread thread_;
};

} // namespace t740
