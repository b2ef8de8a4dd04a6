#include "pelk_app.h"

#include "pelk_hostkit/wire_format.h"

void PelkApp::OnBeforeChildProcessLaunch(
    CefRefPtr<CefCommandLine> command_line) {
  // Every child gets it: the GPU and utility processes never look at it.
  command_line->AppendSwitch(pelk_wire::kAsyncCallSwitch);
}
