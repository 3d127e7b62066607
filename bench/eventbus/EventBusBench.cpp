// Post plus dispatch of one event to one plain handler: the event bus against Boost.Signals2
// doing the same work (one connected slot, called synchronously with the event).
#include <cstdint>

#include <benchmark/benchmark.h>
#include <boost/signals2/signal.hpp>

#include "eventbus/EventBus.h"

namespace {

struct Tick {
    std::int64_t value = 0;
};

class Counter {
public:
    std::int64_t sum = 0;
    void OnTick(const Tick& tick) { sum += tick.value; }
    SINKHOLE_HANDLERS(Counter, SINKHOLE_SUBSCRIBE(Counter, OnTick, Subscriber(0)))
};

void BM_EventBusPostToOnePlainHandler(benchmark::State& state) {
    EventBus bus;
    Counter counter;
    bus.registerSubscriber(counter);
    Tick tick{1};
    for (auto _ : state) {
        bus.post(tick);
        benchmark::DoNotOptimize(counter.sum);
    }
    if (counter.sum != static_cast<std::int64_t>(state.iterations())) state.SkipWithError("handler missed events");
}
BENCHMARK(BM_EventBusPostToOnePlainHandler);

// The owning form, as queued posting uses it: one shared object per post.
void BM_EventBusPostSharedCopy(benchmark::State& state) {
    EventBus bus;
    Counter counter;
    bus.registerSubscriber(counter);
    for (auto _ : state) {
        bus.post(PostedEvent::Copy(Tick{1}));
        benchmark::DoNotOptimize(counter.sum);
    }
}
BENCHMARK(BM_EventBusPostSharedCopy);

void BM_Signals2CallOneSlot(benchmark::State& state) {
    boost::signals2::signal<void(const Tick&)> signal;
    Counter counter;
    signal.connect([&counter](const Tick& tick) { counter.OnTick(tick); });
    Tick tick{1};
    for (auto _ : state) {
        signal(tick);
        benchmark::DoNotOptimize(counter.sum);
    }
}
BENCHMARK(BM_Signals2CallOneSlot);

}  // namespace
