// The runtime's only contact with a script engine. The renderer creates,
// releases and runs documents' contexts through it; the engine calls back
// through ScriptHost for the page's prompt. A platform without an engine
// gets a null engine and frames without contexts.
#ifndef CEFSIM_RUNTIME_SCRIPT_ENGINE_H_
#define CEFSIM_RUNTIME_SCRIPT_ENGINE_H_

#include <memory>
#include <optional>
#include <string>

#include "cefsim/channel/wire_codec.h"
#include "include/cef_v8.h"

namespace cefsim {

class BrowserImpl;
class FrameImpl;

class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  // prompt(message, default) called by a document of |frame|. Blocks until
  // the host answers; nullopt when the host cancelled.
  // The texts are read while the prompt goes out, and not after.
  virtual std::optional<std::u16string> RunPrompt(
      BrowserImpl* browser,
      FrameImpl* frame,
      const WireText& message,
      const WireText& default_text) = 0;
  // An exception that script run through Eval threw: CEF's Eval catches
  // verbosely, so the page's error reporting sees it as an uncaught one.
  virtual void ReportException(BrowserImpl* browser,
                               FrameImpl* frame,
                               const std::u16string& message) = 0;
};

class ScriptEngine {
 public:
  virtual ~ScriptEngine() = default;

  // A fresh context for a new document of |frame|, with an ordinary
  // writable `prompt` on its global.
  virtual CefRefPtr<CefV8Context> CreateContext(
      CefRefPtr<BrowserImpl> browser,
      CefRefPtr<FrameImpl> frame) = 0;
  // The context's document is gone: it turns invalid and lets go of the
  // handlers of the functions made in it.
  virtual void InvalidateContext(CefRefPtr<CefV8Context> context) = 0;
  // Runs a document's script in |context|; the message of an uncaught
  // throw, if there was one.
  virtual std::optional<std::u16string> RunDocumentScript(
      CefRefPtr<CefV8Context> context,
      const std::u16string& script,
      const std::u16string& url) = 0;
  virtual void RunMicrotasks() = 0;
};

// Null where the stand-in has no engine.
std::unique_ptr<ScriptEngine> CreateScriptEngine(ScriptHost* host);

}  // namespace cefsim

#endif  // CEFSIM_RUNTIME_SCRIPT_ENGINE_H_
