// What a page's script finds besides the bridge, in every context of the
// stand-in (both engines): `window` and `self` as the global object,
// `location` with the parts of the document's URL, `console` (its output goes
// to the host as console events), and `setTimeout`, `setInterval`, their
// clear functions and `queueMicrotask`, whose callbacks run on the
// renderer's loop between host messages. Nothing that needs a DOM.
//
// It is built through the same CEF interfaces that the product uses (Eval,
// CreateFunction, ExecuteFunction), so that one text serves both engines.
#ifndef CEFSIM_RUNTIME_PAGE_ENVIRONMENT_H_
#define CEFSIM_RUNTIME_PAGE_ENVIRONMENT_H_

#include <cstdint>
#include <string>

#include "include/cef_v8.h"

namespace cefsim {

class PageEnvironment;

// The renderer's side: where timers and output go.
class PageHost {
 public:
  virtual ~PageHost() = default;
  // Timer |id| of |page| is due in |delay_ms|.
  virtual void ScheduleTimer(CefRefPtr<PageEnvironment> page,
                             int id,
                             double delay_ms) = 0;
  // console.<level>(...) with the arguments' text.
  virtual void ConsoleOutput(PageEnvironment* page,
                             const std::u16string& level,
                             const std::u16string& text) = 0;
  // A timer or microtask callback threw.
  virtual void UncaughtError(PageEnvironment* page,
                             const std::u16string& message) = 0;
};

class PageEnvironment : public CefV8Handler {
 public:
  // Installs the environment into |context|, which is entered, for a
  // document at |url| of |frame| in |browser|. Null if it cannot be built.
  static CefRefPtr<PageEnvironment> Install(CefRefPtr<CefV8Context> context,
                                            int32_t browser,
                                            const std::u16string& frame,
                                            const std::u16string& url,
                                            PageHost* host);

  int32_t browser() const { return browser_; }
  const std::u16string& frame() const { return frame_; }

  // Runs timer |id| as a task of its own, if its document still lives.
  void FireTimer(int id);
  // The document is gone: its timers will not run.
  void Invalidate();

  bool Execute(const CefString& name,
               CefRefPtr<CefV8Value> object,
               const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval,
               CefString& exception) override;

 private:
  PageEnvironment(CefRefPtr<CefV8Context> context,
                  int32_t browser,
                  const std::u16string& frame,
                  PageHost* host);

  CefRefPtr<CefV8Context> context_;
  CefRefPtr<CefV8Value> fire_;  // the page side's timer entry
  int32_t browser_;
  std::u16string frame_;
  PageHost* host_;

  IMPLEMENT_REFCOUNTING(PageEnvironment);
};

}  // namespace cefsim

#endif  // CEFSIM_RUNTIME_PAGE_ENVIRONMENT_H_
