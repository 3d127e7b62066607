#include "engine/render/FramePacer.h"

#include <algorithm>
#include <cmath>

double FramePacer::BeginFrame(double now) {
    if (!started_) {
        started_ = true;
        due_ = now;
        return period_;
    }
    // Periods gone by since the last frame was due: 1 when on time (a little early or late).
    const int steps = std::clamp(static_cast<int>(std::floor((now - due_) / period_ + 0.5)), 1, maxSteps_);
    due_ += steps * period_;
    // Far behind (a stall, a debugger): count from now instead of catching up.
    if (now - due_ > period_) due_ = now;
    return steps * period_;
}

double FramePacer::WaitAfterFrame(double now, bool idle) const {
    if (idle) return kIdlePeriod;
    return std::max(0.0, due_ + period_ - now);
}
