/*
 * Returns the build-time KRV_VERSION string, or "0" when the build defines none.
 */
#include "platform/Version.h"

#ifndef KRV_VERSION
#define KRV_VERSION "0"
#endif

namespace platform {

const char* versionNumber() { return KRV_VERSION; }

}  // namespace platform
