#include "example_host.h"

#include <chrono>
#include <cstdio>

#include "async_reply.h"
#include "include/cef_app.h"
#include "ui_task.h"
#include "value_text.h"

namespace {

// What the host runs in the page once it has loaded: a value, the page's
// own state, a script that itself calls the host synchronously (answered on
// the UI thread while the evaluation waits on its own thread), and the type
// of one of the product's functions.
constexpr const char* kScripts[] = {
    "6 * 7",
    "pageState()",
    "executeInPelkSync('from a host script') + ', back in the script'",
    "typeof executeInPelk",
};

// Then, awaited: a Promise the page resolves after a timer, two calls of
// executeInPelkAsync that the host answers a moment later (one fulfilled,
// through the page's own function, one rejected), a Promise the script
// rejects, and a large result.
constexpr const char* kAwaitedScripts[] = {
    "new Promise(function(resolve) { setTimeout(function() { "
    "resolve({answer: 42, list: [1, 'two', null]}); }, 50); })",
    "askHost()",
    "executeInPelkAsync('fail').catch(function(e) { return 'caught: ' + "
    "e.message; })",
    "Promise.reject(new RangeError('out of range'))",
    // Large enough that its outcome comes back in shared memory.
    "new Promise(function(resolve) { setTimeout(function() { "
    "resolve(new Array(100001).join('x')); }, 10); })",
};

constexpr std::chrono::milliseconds kEvaluationTimeout{20000};
// How long the host takes to answer an async page call.
constexpr int64_t kReplyDelayMs = 50;

void Print(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

ExampleHost::ExampleHost()
    : pelk_(new PelkClient(this)),
      evaluator_(new ScriptEvaluator()),
      awaiter_(new ScriptAwaiter()) {}

void ExampleHost::Fail(const std::string& what) {
  Print("unexpected: " + what);
  exit_code_ = 1;
}

bool ExampleHost::OnProcessMessageReceived(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefProcessId source_process,
    CefRefPtr<CefProcessMessage> message) {
  return awaiter_->OnProcessMessageReceived(message) ||
         pelk_->OnProcessMessageReceived(browser, frame, source_process,
                                         message);
}

bool ExampleHost::OnConsoleMessage(CefRefPtr<CefBrowser> /* browser */,
                                   cef_log_severity_t /* level */,
                                   const CefString& message,
                                   const CefString& /* source */,
                                   int /* line */) {
  Print("console: " + message.ToString());
  return true;  // printed here; CEF need not log it
}

void ExampleHost::OnAfterCreated(CefRefPtr<CefBrowser> /* browser */) {
  Print("browser created");
}

void ExampleHost::OnBeforeClose(CefRefPtr<CefBrowser> /* browser */) {
  Print("browser closed");
  evaluator_->Stop();
  awaiter_->Stop();
  CefQuitMessageLoop();
}

void ExampleHost::OnLoadEnd(CefRefPtr<CefBrowser> browser,
                            CefRefPtr<CefFrame> frame,
                            int http_status_code) {
  if (!frame->IsMain())
    return;
  Print("page loaded (" + std::to_string(http_status_code) + ")");
  EvaluateNext(browser);
}

void ExampleHost::OnLoadError(CefRefPtr<CefBrowser> browser,
                              CefRefPtr<CefFrame> /* frame */,
                              ErrorCode error_code,
                              const CefString& error_text,
                              const CefString& failed_url) {
  Fail("the page did not load (" + std::to_string(error_code) + " " +
       error_text.ToString() + "): " + failed_url.ToString());
  browser->GetHost()->CloseBrowser(true);
}

void ExampleHost::OnAsyncCall(CefRefPtr<CefBrowser> /* browser */,
                              const pelk_hostkit::MessageValues& arguments) {
  Print("executeInPelk(" + MessageValuesText(arguments) + ")");
}

bool ExampleHost::OnSyncCall(CefRefPtr<CefBrowser> browser,
                             const std::string& origin_url,
                             const pelk_hostkit::ArgumentRecordData& record,
                             std::string* answer) {
  const bool from_main =
      origin_url == browser->GetMainFrame()->GetURL().ToString();
  Print("executeInPelkSync(" + RecordValuesText(record.values) + ") from " +
        (from_main ? "the main frame" : "another frame"));
  *answer = "the host's answer to " + std::to_string(record.count) +
            " argument" + (record.count == 1 ? "" : "s");
  return true;
}

void ExampleHost::OnSyncCallFailed(CefRefPtr<CefBrowser> /* browser */,
                                   const std::string& reason) {
  Fail("a sync call failed: " + reason);
}

void ExampleHost::OnAsyncPageCall(CefRefPtr<CefBrowser> /* browser */,
                                  CefRefPtr<CefFrame> frame,
                                  const pelk_hostkit::AsyncCall& call) {
  Print("executeInPelkAsync(" + ValuesJsonText(call.arguments) + ")");
  // Answered later from the UI thread's queue, as a host that has to look
  // something up would.
  CefRefPtr<ExampleHost> self(this);
  CefPostDelayedTask(
      TID_UI, new UiTask([self, frame, call] {
        pelk_hostkit::AsyncReply reply;
        if (!call.arguments.empty() &&
            call.arguments[0].string_value() == "fail") {
          reply = pelk_hostkit::RejectAsyncCall(call.id, "the host says no");
        } else {
          double sum = 0;
          for (const pelk_hostkit::Value& value : call.arguments)
            sum += value.number_value();
          pelk_hostkit::Value answer = pelk_hostkit::Value::NewObject();
          answer.Set("sum", sum);
          answer.Set("by", "the host");
          reply = pelk_hostkit::FulfilAsyncCall(call.id, std::move(answer));
        }
        std::string reason;
        if (!SendAsyncReply(frame, reply, &reason))
          self->Fail("an async reply was not sent: " + reason);
      }),
      kReplyDelayMs);
}

void ExampleHost::OnAsyncPageCallFailed(CefRefPtr<CefBrowser> /* browser */,
                                        const std::string& reason) {
  Fail("an async call did not read: " + reason);
}

void ExampleHost::EvaluateNext(CefRefPtr<CefBrowser> browser) {
  if (next_script_ == sizeof(kScripts) / sizeof(kScripts[0])) {
    AwaitNext(browser);
    return;
  }
  const std::string script = kScripts[next_script_++];
  CefRefPtr<ExampleHost> self(this);
  const bool sent = evaluator_->Evaluate(
      browser->GetMainFrame(), script, kEvaluationTimeout,
      [self, browser, script](const EvaluationOutcome& outcome) {
        if (!outcome.ready) {
          self->Fail("no result for `" + script + "`: " +
                     (outcome.error.empty() ? "timed out" : outcome.error));
        } else {
          Print("evaluate `" + script + "`: " +
                (outcome.has_result ? "\"" + outcome.text + "\""
                                    : "no result") +
                (outcome.error.empty() ? "" : " (" + outcome.error + ")"));
        }
        self->EvaluateNext(browser);
      });
  if (!sent) {
    Fail("cannot evaluate `" + script + "`");
    browser->GetHost()->CloseBrowser(true);
  }
}

void ExampleHost::AwaitNext(CefRefPtr<CefBrowser> browser) {
  if (next_awaited_ == sizeof(kAwaitedScripts) / sizeof(kAwaitedScripts[0])) {
    browser->GetHost()->CloseBrowser(false);
    return;
  }
  const std::string script = kAwaitedScripts[next_awaited_++];
  CefRefPtr<ExampleHost> self(this);
  const bool sent = awaiter_->Evaluate(
      browser->GetMainFrame(), script, kEvaluationTimeout,
      [self, browser, script](const pelk_hostkit::AwaitedResult& result) {
        if (result.status != pelk_hostkit::AwaitedResult::Status::kDone)
          self->Fail("no outcome for `" + script + "`: " +
                     AwaitedResultText(result));
        else
          Print("await `" + script + "`: " + AwaitedResultText(result));
        self->AwaitNext(browser);
      });
  if (!sent) {
    Fail("cannot await `" + script + "`");
    browser->GetHost()->CloseBrowser(true);
  }
}
