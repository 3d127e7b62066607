#pragma once

#include <cstdint>

// A subsystem from another module (input, physics, web requests, renderer, audio, ad SDK
// dispatch) plugged into the frame loop. Every hook has an empty default; override those you
// need. Called on the main thread, in ascending `order` (then registration order); see
// FrameLoop.cpp for where each hook runs in the frame.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;

    // Start of the frame, before anything else (input polling, ad SDK callbacks).
    virtual void BeginFrame() {}
    // Once per fixed step after FixedUpdate (dt = Time::fixedDeltaTime()). Physics steps here and
    // dispatches trigger enter/exit through Engine::SendTriggerEnter / SendTriggerExit.
    virtual void PhysicsStep(float dt) { (void)dt; }
    // After the fixed steps, before Update (web requests completing, event queues).
    virtual void BeforeUpdate() {}
    // After LateUpdate: draw the frame.
    virtual void Render() {}
    // Last thing of the frame, after the deferred destroys and scene loads.
    virtual void EndFrame() {}
    // Once, from Engine::Shutdown (after OnApplicationQuit) or when the system is removed.
    virtual void Shutdown() {}

private:
    friend class FrameProfile;
    mutable std::int16_t profileLayer_ = -1;  // FrameProfile's row for this system's type, once known
    mutable std::uint8_t profileGeneration_ = 0;
};
