/*
 * Defines the wiring call as a no-op, since a desktop build has no page.
 */
#include "app/HostPage.h"

void WireHostPage() {}
