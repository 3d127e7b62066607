/*
 * Parses the options, then runs the app.
 */
#include "app/App.h"
#include "app/AppOptions.h"

int main(int argc, char** argv) {
    AppOptions options;
    // A present status exits here, even 0.
    if (auto status = ParseAppOptions(argc, argv, options)) return *status;
    return RunApp(options);
}
