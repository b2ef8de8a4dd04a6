// libcef's log: the stand-in keeps no log file and writes nothing, as a
// release libcef with logging disabled; a fatal message still ends the
// process, which the wrapper's CHECKs rely on.
#include <cstdlib>

#include "include/internal/cef_logging_internal.h"

namespace {
// LOGSEVERITY_FATAL in CEF's logging.
constexpr int kFatal = 3;
// Below every severity that the wrapper's DLOG/LOG ask for, so that they
// build their messages only for a fatal one.
constexpr int kMinLogLevel = kFatal;
}  // namespace

extern "C" {

CEF_EXPORT int cef_get_min_log_level(void) {
  return kMinLogLevel;
}

CEF_EXPORT int cef_get_vlog_level(const char* file_start, size_t N) {
  return 0;
}

CEF_EXPORT void cef_log(const char* file,
                        int line,
                        int severity,
                        const char* message) {
  if (severity >= kFatal)
    std::abort();
}

}  // extern "C"
