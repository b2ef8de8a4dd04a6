#include "cefsim/browser/host_frame.h"

#include <cstdlib>

#include "cefsim/browser/host_browser.h"
#include "cefsim/channel/mojo_message_size.h"
#include "cefsim/runtime/canonical_url.h"
#include "cefsim/runtime/values_impl.h"

namespace cefsim {

void HostFrame::set_url(const std::u16string& url) {
  url_ = CanonicalUrl(url);
}

CefRefPtr<CefBrowser> HostFrame::GetBrowser() {
  return browser_.get();
}

void HostFrame::SendProcessMessage(CefProcessId target_process,
                                   CefRefPtr<CefProcessMessage> message) {
  // Every process message in this library is one of ours.
  auto* impl = static_cast<ProcessMessageImpl*>(message.get());
  if (target_process != PID_RENDERER || !impl || !impl->IsValid())
    return;
  const std::u16string name = impl->GetName().ToString16();
  WireValueList args;
  std::shared_ptr<SharedRegion> region;
  impl->TakeForSending(&args, &region);
  if (!browser_)
    return;
  const int32_t browser = browser_->GetIdentifier();
  HostToChildMessage out =
      region ? HostToChildMessage(SharedProcessMessageMsg{
                   browser, u"", name, std::move(region)})
             : HostToChildMessage(
                   ProcessMessageMsg{browser, u"", name, std::move(args)});
  // Mojo's CHECK in the sending process: a message of 128 MiB or more ends
  // the browser process here. A region's bytes are not in the message.
  if (ExceedsMojoLimit(MojoBytesOf(out)))
    std::abort();
  browser_->SendToRenderer(out);
}

}  // namespace cefsim
