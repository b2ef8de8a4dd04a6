// The runtime library's process entry, behind cef_execute_process: reads
// the command line, gives the application its say, connects to the host and
// runs the sub-process. The API check has happened in the client's wrapper.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <type_traits>

#include "cefsim/channel/channel.h"
#include "cefsim/runtime/command_line_impl.h"
#include "cefsim/runtime/main_args.h"
#include "cefsim/runtime/message_pump.h"
#include "cefsim/runtime/renderer.h"
#include "include/cef_app.h"

namespace cefsim {
namespace {

// Holds a sub-process in start-up for this many milliseconds, so that tests
// can act while it has not yet reached any callback.
constexpr char kStartupDelaySwitch[] = "cefsim-startup-delay-ms";

void StartupDelay(const std::vector<std::u16string>& argv) {
  const std::u16string prefix =
      u"--" + CefString(kStartupDelaySwitch).ToString16() + u"=";
  for (const auto& arg : argv) {
    if (arg.compare(0, prefix.size(), prefix) == 0) {
      const long ms = std::atol(
          CefString(arg.substr(prefix.size())).ToString().c_str());
      if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
  }
}

// Types other than "renderer": alive until the host says how to end.
int RunPlainSubProcess(MessagePump* pump) {
  for (;;) {
    std::optional<HostToChildMessage> m = pump->Next();
    if (!m) {
      MessagePump::DelayBeforeChannelExit();
      return MessagePump::kChannelFailureExitCode;
    }
    if (auto* exit = std::get_if<ExitMsg>(&*m))
      return exit->code;
    if (auto* ping = std::get_if<PingMsg>(&*m))
      pump->Send(PongMsg{ping->sequence});
  }
}

}  // namespace
}  // namespace cefsim

int CefExecuteProcess(const CefMainArgs& args,
                      CefRefPtr<CefApp> application,
                      void* windows_sandbox_info) {
  using namespace cefsim;
  const std::vector<std::u16string> argv = ArgvFromMainArgs(&args);
  StartupDelay(argv);

  CefRefPtr<CommandLineImpl> command_line = new CommandLineImpl();
  command_line->InitFromArgvStrings(argv);
  if (!command_line->HasSwitch("type"))
    return -1;
  const CefString process_type = command_line->GetSwitchValue("type");
  CommandLineImpl::SetGlobal(command_line);

  CefRefPtr<CefApp> app(application);
  if (app)
    app->OnBeforeCommandLineProcessing(process_type, command_line);

  std::unique_ptr<Channel> channel;
  if (command_line->HasSwitch(kChannelSwitch)) {
    channel = Channel::FromSwitchValue(
        command_line->GetSwitchValue(kChannelSwitch).ToString());
  }
  if (!channel)
    return 1;
  MessagePump pump(std::move(channel));
  pump.Send(StartedMsg{command_line->EntriesAfterProgram()});

  if (process_type != CefString("renderer"))
    return RunPlainSubProcess(&pump);

  int code;
  {
    CefRefPtr<CefRenderProcessHandler> handler =
        app ? app->GetRenderProcessHandler() : nullptr;
    Renderer renderer(&pump, handler);
    handler = nullptr;
    code = renderer.Run();
  }
  return code;
}
