// The asynchronous registrations of a transport library, each with a thread
// of its own, under unit ids. Both libraries keep theirs this way.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace t740::portmux {

// R has: uint32_t unit; bool stop; a condition variable wake; std::thread
// thread. Every call but Stop and Delete is made under the owner's lock.
template <typename R> class Registrations {
public:
    // Adds a registration and starts its thread running loop(r).
    template <typename Loop> uint32_t Start(std::shared_ptr<R> r, Loop loop) {
        r->unit = NextUnit();
        map_[r->unit] = r;
        r->thread = std::thread(std::move(loop), r);
        return r->unit;
    }
    // Unit ids for registrations without a thread (status writes).
    uint32_t NextUnit() {
        const uint32_t unit = next_++;
        if (next_ == 0) next_ = 1; // 0 means "no registration" to the program
        return unit;
    }
    // Takes a registration out and asks its thread to stop; null when the
    // unit is unknown.
    std::shared_ptr<R> Remove(uint32_t unit) {
        auto it = map_.find(unit);
        if (it == map_.end()) return nullptr;
        std::shared_ptr<R> r = it->second;
        map_.erase(it);
        r->stop = true;
        r->wake.notify_all();
        return r;
    }
    std::vector<std::shared_ptr<R>> RemoveAll() {
        std::vector<std::shared_ptr<R>> all;
        while (!map_.empty()) all.push_back(Remove(map_.begin()->first));
        return all;
    }
    const std::map<uint32_t, std::shared_ptr<R>>& All() const { return map_; }

    // Remove and Stop, taking the owner's lock only for the first; false
    // when the unit is unknown.
    template <typename Mutex> bool Delete(Mutex& ownerLock, uint32_t unit) {
        std::shared_ptr<R> r;
        {
            std::lock_guard lock(ownerLock);
            r = Remove(unit);
        }
        if (r) Stop(*r);
        return r != nullptr;
    }

    // Waits for a removed registration's thread, without the owner's lock.
    // From that thread's own callback it cannot be joined; it ends by itself
    // once the callback returns.
    static void Stop(R& r) {
        if (r.thread.get_id() == std::this_thread::get_id())
            r.thread.detach();
        else if (r.thread.joinable())
            r.thread.join();
    }

private:
    uint32_t next_ = 1;
    std::map<uint32_t, std::shared_ptr<R>> map_;
};

} // namespace t740::portmux
