#pragma once

#include <gtest/gtest.h>

#include "engine/core/Clock.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"

// A fresh engine around each test: Engine::ResetForTests() before and after, the wall clock back on
// the system clock, and console output off (the lines still reach Debug sinks and the error-log
// watch). Derive a fixture from it, or use it as a member of one.
class EngineReset {
public:
    EngineReset() { Reset(); }
    ~EngineReset() { Reset(); }
    EngineReset(const EngineReset&) = delete;
    EngineReset& operator=(const EngineReset&) = delete;

    static void Reset() {
        Engine::ResetForTests();
        Clock::Get().UseSystem();
        Debug::SetConsoleEnabled(false);
    }
};

class EngineResetTest : public ::testing::Test {
protected:
    void SetUp() override { EngineReset::Reset(); }
    void TearDown() override { EngineReset::Reset(); }
};
