// Exchanges per second against a fake library that answers at once on its
// own thread, from one and from two threads.
#include "FakePortmux.h"
#include "core/device/DeviceLink.h"
#include "core/device/Packet.h"

#include <benchmark/benchmark.h>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace t740;

namespace {

std::unique_ptr<fake::FakePortmux> g_fake;
std::unique_ptr<DeviceLink> g_link;

void Setup(const benchmark::State& state) {
    if (state.thread_index() != 0) return;
    g_fake = std::make_unique<fake::FakePortmux>();
    g_fake->SetRecording(false);
    g_link = std::make_unique<DeviceLink>();
    g_link->Attach(g_fake->Api());
}

void Teardown(const benchmark::State& state) {
    if (state.thread_index() != 0) return;
    g_link.reset();
    g_fake.reset();
}

void BM_Exchange(benchmark::State& state) {
    const Packet request = MakeRequest(CMD_READ_PARAM, 2, 46);
    Packet reply{};
    for (auto _ : state) {
        uint32_t received = 0;
        if (g_link->ExchangePacket(request.data(), 64, reply.data(), 64, &received) != 1)
            state.SkipWithError("exchange failed");
        benchmark::DoNotOptimize(reply);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_Exchange)->Setup(Setup)->Teardown(Teardown)->UseRealTime();
BENCHMARK(BM_Exchange)->Setup(Setup)->Teardown(Teardown)->Threads(2)->UseRealTime();

namespace {

// The floor for any exchange with a library that answers on its own thread:
// one condition-variable round trip between two threads, nothing else.
void BM_ThreadRoundTrip(benchmark::State& state) {
    std::mutex m;
    std::condition_variable ask, answer;
    int turn = 0;
    bool stop = false;
    std::thread peer([&] {
        std::unique_lock l(m);
        for (;;) {
            ask.wait(l, [&] { return turn == 1 || stop; });
            if (stop) return;
            turn = 0;
            l.unlock();
            answer.notify_one();
            l.lock();
        }
    });
    for (auto _ : state) {
        {
            std::lock_guard l(m);
            turn = 1;
        }
        ask.notify_one();
        std::unique_lock l(m);
        answer.wait(l, [&] { return turn == 0; });
    }
    {
        std::lock_guard l(m);
        stop = true;
    }
    ask.notify_one();
    peer.join();
}

} // namespace

BENCHMARK(BM_ThreadRoundTrip)->UseRealTime();
