#pragma once

#include "app/AppOptions.h"

// Sets the process up from the options (data folder, prefs, random seed, signals), runs the
// frame loop until a limit, a quit or SIGINT/SIGTERM, shuts down (prefs saved) and returns the
// exit status.
int RunApp(const AppOptions& options);
