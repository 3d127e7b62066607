#include "engine/kit/Vibration.h"

#include "engine/core/Debug.h"
#include "engine/kit/Settings.h"

bool Vibration::Vibrate(int milliseconds) {
    if (milliseconds <= 0 || !KitSettings::VibrationEnabled().Get()) return false;
    requests_.push_back(milliseconds);
    Debug::Log(fmt::format("Vibration: {} ms", milliseconds));
    return true;
}
