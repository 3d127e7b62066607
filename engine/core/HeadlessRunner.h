#pragma once

#include <atomic>
#include <cstdint>

// Runs the frame loop without a window: a fixed real dt per frame, as fast as the CPU allows,
// until a limit, a quit request or a stop flag. Does not call Engine::Shutdown (the caller
// decides when the run is over).
class HeadlessRunner {
public:
    struct Options {
        double dt = 1.0 / 60.0;                   // real seconds fed to each frame
        std::int64_t maxFrames = -1;              // stop after this many frames of this run; < 0: no limit
        double maxGameSeconds = -1.0;             // stop once Time::time() reaches it; < 0: no limit
        const std::atomic<bool>* stop = nullptr;  // stop when it becomes true (SIGINT handler)
    };
    enum class StopReason { FrameLimit, GameTimeLimit, Quit, StopFlag };

    struct Result {
        StopReason reason;
        std::int64_t frames;  // frames run by this call
    };

    static Result Run(const Options& options);
};
