// Blink's ScriptForbiddenScope: while one is open (OnContextReleased runs
// inside one), no context can be entered, evaluated in or asked for its
// global object.
#ifndef CEFSIM_RUNTIME_SCRIPT_FORBIDDEN_SCOPE_H_
#define CEFSIM_RUNTIME_SCRIPT_FORBIDDEN_SCOPE_H_

namespace cefsim {

class ScriptForbiddenScope {
 public:
  ScriptForbiddenScope() { ++depth_; }
  ~ScriptForbiddenScope() { --depth_; }
  ScriptForbiddenScope(const ScriptForbiddenScope&) = delete;
  ScriptForbiddenScope& operator=(const ScriptForbiddenScope&) = delete;

  static bool IsForbidden() { return depth_ > 0; }

 private:
  static inline int depth_ = 0;  // the renderer's main thread only
};

}  // namespace cefsim

#endif  // CEFSIM_RUNTIME_SCRIPT_FORBIDDEN_SCOPE_H_
