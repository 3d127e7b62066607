/*
 * Records accepted vibration requests in a bounded queue, dropping the oldest when full while the
 * total keeps growing.
 */
#include "engine/kit/Vibration.h"

#include "engine/kit/Settings.h"

bool Vibration::Vibrate(int milliseconds) {
    if (milliseconds <= 0 || !KitSettings::VibrationEnabled().Get()) return false;
    if (requests_.size() == kKeptRequests) requests_.pop_front();
    requests_.push_back(milliseconds);
    ++total_;
    return true;
}
