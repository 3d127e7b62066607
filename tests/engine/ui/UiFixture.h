#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

// A fresh engine with input, a null renderer in the render pass and a 1080 × 1920 screen, so one
// reference unit of a 1080 × 1920 canvas is one pixel. Frames advance by 1/60 s.
class UiFixture : public ::testing::Test {
protected:
    static constexpr double kDt = 1.0 / 60.0;

    void SetUp() override {
        Engine::ResetForTests();
        Input::ResetForTests();
        Debug::SetConsoleEnabled(false);
        Screen::SetSize(1080, 1920);
        Engine::AddSystem(std::make_unique<InputSystem>(), InputSystem::kOrder);
        render = Engine::AddSystem(std::make_unique<RenderSystem>(renderer), RenderSystem::kOrder);
    }
    void TearDown() override {
        Engine::ResetForTests();
        Input::ResetForTests();
    }

    static void Frames(int n) {
        for (int i = 0; i < n; ++i) Engine::Tick(kDt);
    }
    // A finger press and release at (x, y): down in one frame, up in the next.
    static void Tap(float x, float y) {
        Input::InjectPointerDown(x, y);
        Frames(1);
        Input::InjectPointerUp(x, y);
        Frames(1);
    }

    UI::Canvas* MakeCanvas(const char* name = "Canvas", int order = 0) {
        GameObject* go = GameObject::Create(name);
        auto* c = go->AddComponent<UI::Canvas>();
        c->sortingOrder = order;
        return c;
    }
    // A child widget centred at (x, y) pixels from the parent's centre.
    static GameObject* Widget(const char* name, GameObject* parent, float x, float y, float w, float h) {
        GameObject* go = GameObject::Create(name, parent);
        auto* rt = go->AddComponent<UI::RectTransform>();
        rt->anchoredPosition = {x, y};
        rt->sizeDelta = {w, h};
        return go;
    }

    NullRenderer renderer{1080, 1920};
    RenderSystem* render = nullptr;
};
