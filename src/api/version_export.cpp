// Exported version query: what the loaded library is, not what the caller was built with.
#include "zentrova/zentrova.h"

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL GetLibraryVersion(void) {
  return ZENTROVA_VERSION;
}
