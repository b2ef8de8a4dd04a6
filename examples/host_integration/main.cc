// The example host application: a cefsimple-style CEF browser process with
// pelk_subprocess as its sub-process executable, on one page of its own.
//   pelk_example_host [--subprocess=PATH] [--page=PATH]
// Both default to files beside this executable. Exit code 0 when the page's
// calls and the host's scripts went as expected.
#include <cstdio>
#include <string>

#include "example_host.h"
#include "host_platform.h"
#include "pelk_app.h"
#include "include/cef_app.h"
#include "include/cef_browser.h"

namespace {

// A local file's URL; Windows paths get forward slashes.
std::string FileUrl(std::string path) {
  for (char& c : path) {
    if (c == '\\')
      c = '/';
  }
  return "file://" + std::string(path.empty() || path[0] != '/' ? "/" : "") +
         path;
}

bool TakeOption(const std::string& arg, const char* name, std::string* value) {
  const std::string prefix = std::string("--") + name + "=";
  if (arg.compare(0, prefix.size(), prefix) != 0)
    return false;
  *value = arg.substr(prefix.size());
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::string here = ExecutableDirectory();
  std::string subprocess = here + SubprocessFileName();
  std::string page = here + "page.html";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!TakeOption(arg, "subprocess", &subprocess) &&
        !TakeOption(arg, "page", &page)) {
      std::fprintf(stderr,
                   "pelk_example_host: unknown argument %s (usage: "
                   "pelk_example_host [--subprocess=PATH] [--page=PATH])\n",
                   arg.c_str());
      return 2;
    }
  }

  // Every sub-process is pelk_subprocess, so this executable is only ever
  // the browser process and has no CefExecuteProcess call.
  CefMainArgs main_args = HostMainArgs(argc, argv);
  CefSettings settings;
  settings.no_sandbox = true;
  CefString(&settings.browser_subprocess_path) = subprocess;
  // PelkApp turns the async page call on in the renderers.
  CefRefPtr<PelkApp> app = new PelkApp();
  if (!CefInitialize(main_args, settings, app, nullptr)) {
    std::fprintf(stderr, "pelk_example_host: CefInitialize failed\n");
    return 1;
  }
  int code = 1;
  {
    CefRefPtr<ExampleHost> host = new ExampleHost();
    if (CefBrowserHost::CreateBrowser(CefWindowInfo(), host, FileUrl(page),
                                      CefBrowserSettings(), nullptr,
                                      nullptr)) {
      CefRunMessageLoop();
      code = host->exit_code();
    } else {
      std::fprintf(stderr, "pelk_example_host: cannot start %s\n",
                   subprocess.c_str());
    }
  }
  CefShutdown();
  return code;
}
