// The hand-off between the window's thread and the device thread: calls
// run on the mailbox's thread in the order they were posted, across
// mailboxes too.
#include "gui/device/ThreadMailbox.h"

#include "WaitUntil.h"

#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using t740::ThreadMailbox;
using t740::guitest::WaitUntil;

// What ran, from any thread.
struct Log {
    std::mutex mutex;
    std::vector<std::string> entries;
    void Add(std::string s) {
        const std::lock_guard lock(mutex);
        entries.push_back(std::move(s));
    }
    size_t Size() {
        const std::lock_guard lock(mutex);
        return entries.size();
    }
};

TEST(ThreadMailbox, CallsFromAnotherThreadRunHereInPostingOrderAcrossMailboxes) {
    ThreadMailbox results, calls; // as the worker's results and the session's calls
    Log log;
    bool allHere = true;
    std::thread poster([&] {
        for (int i = 0; i < 50; ++i) {
            ThreadMailbox& box = i % 3 ? results : calls;
            box.Post([&, i] {
                allHere = allHere && QThread::currentThread() == results.thread();
                log.Add(std::to_string(i));
            });
        }
    });
    poster.join();
    ASSERT_TRUE(WaitUntil([&] { return log.Size() == 50; }));
    for (int i = 0; i < 50; ++i) EXPECT_EQ(log.entries[size_t(i)], std::to_string(i));
    EXPECT_TRUE(allHere);
}

TEST(ThreadMailbox, WaitingReturnsOnceTheCallRanAfterThoseBeforeIt) {
    ThreadMailbox box;
    Log log;
    std::thread poster([&] {
        box.Post([&] { log.Add("posted"); });
        box.PostAndWait([&] { log.Add("waited for"); });
        log.Add("back");
    });
    ASSERT_TRUE(WaitUntil([&] { return log.Size() == 3; }));
    poster.join();
    EXPECT_EQ(log.entries, (std::vector<std::string>{"posted", "waited for", "back"}));
    // On its own thread it runs at once: waiting for this loop would never end.
    box.PostAndWait([&] { log.Add("here"); });
    EXPECT_EQ(log.Size(), 4u);
}

TEST(ThreadMailbox, CallsLeftWhenItGoesAreDroppedUnrun) {
    auto box = std::make_unique<ThreadMailbox>();
    auto kept = std::make_shared<int>(0);
    bool ran = false;
    std::thread([&, kept] { box->Post([&ran, kept] { ran = true; }); }).join();
    box.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    EXPECT_EQ(kept.use_count(), 1); // the call and what it held are gone
}

} // namespace
