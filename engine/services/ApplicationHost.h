#pragma once

#include <string>

#include "engine/services/Application.h"

// Internal to engine/services: what Application asks of the host system, one implementation
// per platform (ApplicationHost.desktop.cpp, ApplicationHost.web.cpp).
namespace application_host {

// Whether the device has a network connection now (Application's override aside).
NetworkReachability Reachability();

// Hands an address that Application has already checked to the system's opener. Returns
// whether the opener could be started.
bool OpenAddress(const std::string& url);

// Files in the persistent data folder were written (the preferences after each save). The
// desktop has nothing to do; the browser's folder lives in memory and is copied to IndexedDB.
void DataFolderWritten();

}  // namespace application_host
