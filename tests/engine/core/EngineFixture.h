/*
 * Gives the engine tests a common base and a shared event log to compare with exact expected
 * sequences. A test attaches recording behaviours, drives the engine by ticks and reads the
 * strings in the order in which the hooks ran. The log is static and public, so behaviours and
 * systems outside the fixture can write to it.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "tests/support/EngineReset.h"

// Each test starts with a fresh engine and a shared list of recorded events.
class EngineTest : public EngineResetTest {
protected:
    void SetUp() override {
        // The clear comes after the base reset, so anything recorded during that reset does not
        // leak into the test.
        EngineResetTest::SetUp();
        events().clear();
    }

    // For tests that count Update calls at 1/60 s frames without fixed steps in between.
    static void NoFixedSteps() { Time::SetFixedDeltaTime(1000.0f); }

    static void Frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) Engine::Tick(dt);
    }

public:
    static std::vector<std::string>& events() {
        // Built on first use; as a static of an inline function it is one list for all test files
        // that include this header.
        static std::vector<std::string> e;
        return e;
    }
    static void Record(std::string e) { events().push_back(std::move(e)); }
};

// Records every lifecycle hook as "<tag>.<Hook>".
class Recorder : public Behaviour {
public:
    explicit Recorder(std::string tag = "r") : tag_(std::move(tag)) {}
    void Awake() override { EngineTest::Record(tag_ + ".Awake"); }
    void OnEnable() override { EngineTest::Record(tag_ + ".OnEnable"); }
    void Start() override { EngineTest::Record(tag_ + ".Start"); }
    void FixedUpdate() override { EngineTest::Record(tag_ + ".FixedUpdate"); }
    void Update() override { EngineTest::Record(tag_ + ".Update"); }
    void LateUpdate() override { EngineTest::Record(tag_ + ".LateUpdate"); }
    void OnDisable() override { EngineTest::Record(tag_ + ".OnDisable"); }
    void OnDestroy() override { EngineTest::Record(tag_ + ".OnDestroy"); }
    void OnApplicationPause(bool p) override {
        EngineTest::Record(tag_ + ".OnApplicationPause(" + (p ? "1" : "0") + ")");
    }
    void OnApplicationQuit() override { EngineTest::Record(tag_ + ".OnApplicationQuit"); }

    std::string tag_;
};

// Keeps matching events in their original order. The needle is a plain substring: ".Update"
// matches "r.Update" but not "r.LateUpdate" or "r.FixedUpdate".
inline std::vector<std::string> Only(const std::vector<std::string>& all, const std::string& needle) {
    std::vector<std::string> out;
    for (const auto& e : all) {
        if (e.find(needle) != std::string::npos) out.push_back(e);
    }
    return out;
}
