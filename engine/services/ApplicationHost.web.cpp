// The browser host: navigator.onLine for reachability, a new tab for addresses. Both run on
// the page's main thread (a call from a worker thread waits for it there).
#include "engine/services/ApplicationHost.h"

#include <emscripten.h>

namespace application_host {

NetworkReachability Reachability() {
    const int online = MAIN_THREAD_EM_ASM_INT({ return navigator.onLine ? 1 : 0; });
    return online ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

bool OpenAddress(const std::string& url) {
    // A popup blocker may refuse the tab (null): reported as not started. The new page gets no
    // handle on this one.
    return MAIN_THREAD_EM_ASM_INT(
               {
                   const tab = window.open(UTF8ToString($0), '_blank');
                   if (!tab) return 0;
                   tab.opener = null;
                   return 1;
               },
               url.c_str()) != 0;
}

void DataFolderWritten() {
    // The page's writer (index.html) runs one IndexedDB write at a time; a call meanwhile
    // asks for one more after it.
    MAIN_THREAD_ASYNC_EM_ASM({
        if (Module.persistData) Module.persistData();
    });
}

}  // namespace application_host
