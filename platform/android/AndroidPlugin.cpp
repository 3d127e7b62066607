/*
 * Holds the process's one plug-in and the file name check that implementations share.
 */
#include "platform/android/AndroidPlugin.h"

#include <stdexcept>

#include "platform/android/DesktopAndroidPlugin.h"

namespace {
std::unique_ptr<AndroidPlugin>& Slot() {
    static std::unique_ptr<AndroidPlugin> plugin;
    return plugin;
}
}  // namespace

AndroidPlugin& AndroidPlugin::Get() {
    auto& slot = Slot();
    // Also runs after Set(nullptr). Set destroys the old plug-in, so a reference from an earlier
    // Get must not be kept across it.
    if (!slot) slot = std::make_unique<DesktopAndroidPlugin>();
    return *slot;
}

void AndroidPlugin::Set(std::unique_ptr<AndroidPlugin> plugin) { Slot() = std::move(plugin); }

void AndroidPlugin::CheckPlainFileName(const std::string& name) {
    // The length 3 keeps the NUL in the set; without it the string would end before that
    // character.
    if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        throw std::invalid_argument("marker file name must be a plain file name, got \"" + name + "\"");
}
