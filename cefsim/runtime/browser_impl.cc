/*
 * Keeps the frames of a browser in one list, looks them up by name or identifier, and sends their
 * process messages to the host. Remote frames stay in the list for the runtime, while the
 * CefBrowser lookups pass over them. Browser and frames hold counted references to each other, so
 * Close has to run for either to be freed. A frame reaches the sink through its browser, so once
 * it is detached or the browser is closed its messages are dropped.
 */
#include "cefsim/runtime/browser_impl.h"

#include <cstdlib>

#include "cefsim/channel/mojo_message_size.h"
#include "cefsim/runtime/canonical_url.h"
#include "cefsim/runtime/context_handle.h"
#include "cefsim/runtime/values_impl.h"

namespace cefsim {

CefRefPtr<FrameImpl> BrowserImpl::FindFrame(const std::u16string& name) {
  for (const auto& frame : frames_)
    if (frame->name() == name)
      return frame;
  return nullptr;
}

CefRefPtr<FrameImpl> BrowserImpl::FindOrAddFrame(const std::u16string& name,
                                                 const std::u16string& parent,
                                                 bool* created) {
  if (created)
    *created = false;
  if (CefRefPtr<FrameImpl> frame = FindFrame(name))
    return frame;
  if (created)
    *created = true;
  CefRefPtr<FrameImpl> parent_frame =
      parent.empty() ? nullptr : FindFrame(parent);
  // Of two parentless frames "a" and "b", added in that order, only "a" becomes main. A frame
  // whose named parent is not found gets a null parent but is not main.
  bool is_main = false;
  if (parent.empty()) {
    is_main = true;
    for (const auto& frame : frames_)
      if (frame->IsMain())
        is_main = false;
  }
  CefRefPtr<FrameImpl> frame =
      new FrameImpl(this, name, parent_frame, is_main, next_frame_id_++);
  frames_.push_back(frame);
  return frame;
}

// The replacement starts without a context and with the remote flag off, so the caller has to set
// both as needed. |frame| is taken by value, which keeps the old object alive after its slot is
// overwritten, until Detach has run.
CefRefPtr<FrameImpl> BrowserImpl::ReplaceFrame(CefRefPtr<FrameImpl> frame) {
  CefRefPtr<FrameImpl> replacement =
      new FrameImpl(this, frame->name(), frame->parent_impl(), frame->IsMain(),
                    next_frame_id_++);
  replacement->set_url(frame->GetURL().ToString16());
  for (auto& slot : frames_) {
    if (slot == frame)
      slot = replacement;
    else if (slot->parent_impl() == frame.get())
      slot->set_parent(replacement);
  }
  frame->Detach();
  return replacement;
}

void BrowserImpl::Close() {
  // Cleared first, so the browser is already invalid while its frames are being detached.
  sink_ = nullptr;
  for (const auto& frame : frames_)
    frame->Detach();
  frames_.clear();
}

CefRefPtr<CefFrame> BrowserImpl::GetMainFrame() {
  // Under site isolation a main frame whose document lives elsewhere is not
  // reachable from this process.
  for (const auto& frame : frames_)
    if (frame->IsMain())
      return frame->remote() ? nullptr : frame;
  return nullptr;
}

CefRefPtr<CefFrame> BrowserImpl::GetFrame(const CefString& name) {
  CefRefPtr<FrameImpl> frame = FindFrame(name.ToString16());
  if (!frame || frame->remote())
    return nullptr;
  return frame;
}

CefRefPtr<CefFrame> BrowserImpl::GetFrame(int64_t identifier) {
  for (const auto& frame : frames_)
    if (frame->GetIdentifier() == identifier)
      return frame->remote() ? nullptr : frame;
  return nullptr;
}

void BrowserImpl::GetFrameIdentifiers(std::vector<int64_t>& identifiers) {
  identifiers.clear();
  for (const auto& frame : frames_)
    if (!frame->remote())
      identifiers.push_back(frame->GetIdentifier());
}

void BrowserImpl::GetFrameNames(std::vector<CefString>& names) {
  names.clear();
  for (const auto& frame : frames_)
    if (!frame->remote())
      names.push_back(frame->name());
}

FrameImpl::FrameImpl(CefRefPtr<BrowserImpl> browser, std::u16string name,
                     CefRefPtr<FrameImpl> parent, bool is_main, int64_t id)
    : browser_(browser),
      name_(std::move(name)),
      parent_(parent),
      is_main_(is_main),
      id_(id) {}

void FrameImpl::set_url(const std::u16string& url) {
  url_ = CanonicalUrl(url);
}

CefRefPtr<CefV8Context> FrameImpl::GetV8Context() {
  return ContextHandle::New(context_);
}

void FrameImpl::Detach() {
  context_ = nullptr;
  parent_ = nullptr;
  browser_ = nullptr;
}

void FrameImpl::SendProcessMessage(CefProcessId target_process,
                                   CefRefPtr<CefProcessMessage> message) {
  (void)target_process;  // a renderer only ever talks to the browser
  // Every process message in this library is one of ours.
  auto* impl = static_cast<ProcessMessageImpl*>(message.get());
  // A null or invalid message is ignored without a report to the caller.
  if (!impl || !impl->IsValid())
    return;
  const std::u16string name = impl->GetName().ToString16();
  WireValueList args;
  std::shared_ptr<SharedRegion> region;
  // Runs before the sink is checked, so a message sent through a detached frame gives up its
  // content as well.
  impl->TakeForSending(&args, &region);
  if (!browser_ || !browser_->sink())
    return;
  // Mojo's CHECK in the sending process: a message of 128 MiB or more ends
  // the renderer here. A region's bytes are not in the message.
  if (ExceedsMojoLimit(region ? SharedMessageBytes(name)
                              : ProcessMessageBytes(name, args)))
    std::abort();
  const int32_t browser = browser_->GetIdentifier();
  // The region is moved only here, after the size check above has used it to choose between the
  // two formulas.
  if (region) {
    browser_->sink()->SendToHost(
        SharedFrameMessageMsg{browser, name_, name, std::move(region)});
  } else {
    browser_->sink()->SendToHost(
        FrameMessageMsg{browser, name_, name, std::move(args)});
  }
}

}  // namespace cefsim
