#pragma once

#include <functional>
#include <vector>

// Progress of a background scene load (the common engine's AsyncOperation). Awaitable in a
// routine (`co_await op;` with op a std::shared_ptr<AsyncOperation>). Main thread only.
class AsyncOperation {
public:
    // 0..1; stops at 0.9 while activation is held back, 1 when done.
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    // When false, the load stops at 0.9 until it is set true again.
    bool allowSceneActivation() const { return allowSceneActivation_; }
    void SetAllowSceneActivation(bool allow) { allowSceneActivation_ = allow; }
    // Called once when the operation is done (at once if it already is).
    void OnCompleted(std::function<void(AsyncOperation&)> callback);

private:
    friend struct EngineAccess;
    void Complete();

    float progress_ = 0.0f;
    bool done_ = false;
    bool allowSceneActivation_ = true;
    std::vector<std::function<void(AsyncOperation&)>> completed_;
};
