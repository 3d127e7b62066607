/*
 * Passes the frame loop's BeginFrame call on to Input.
 */
#include "engine/input/InputSystem.h"

#include "engine/input/Input.h"

void InputSystem::BeginFrame() { Input::BeginFrame(); }
