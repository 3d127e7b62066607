/*
 * Calls Engine::Tick in a loop with a constant dt, testing the limits, the stop flag and quit
 * requests before each frame.
 */
#include "engine/core/HeadlessRunner.h"

#include "engine/core/Engine.h"
#include "engine/core/Time.h"

HeadlessRunner::Result HeadlessRunner::Run(const Options& options) {
    std::int64_t frames = 0;
    auto stopped = [&] { return options.stop && options.stop->load(std::memory_order_relaxed); };
    while (true) {
        if (options.maxFrames >= 0 && frames >= options.maxFrames) return {StopReason::FrameLimit, frames};
        // The small margin absorbs rounding in the summed frame times, so the run does not take
        // one frame too many.
        if (options.maxGameSeconds >= 0.0 && Time::timeAsDouble() + 1e-9 >= options.maxGameSeconds) {
            return {StopReason::GameTimeLimit, frames};
        }
        if (stopped()) return {StopReason::StopFlag, frames};
        if (Engine::quitRequested()) return {StopReason::Quit, frames};
        bool goOn = Engine::Tick(options.dt);
        ++frames;
        if (!goOn) return {stopped() ? StopReason::StopFlag : StopReason::Quit, frames};
    }
}
