/*
 * Picks how an outcome's JSON text travels to the browser process, and sends it.
 * HandOffAwaitOutcome measures the id and text in UTF-8 bytes, tries the list form if both fit,
 * and otherwise copies them into a shared region. If that region can't be had, a short error takes
 * the text's place in list form.
 */
#include "evaluate/await_hand_off.h"

#include <cstring>
#include <memory>

#include <pelk_hostkit/message_size.h>
#include <pelk_hostkit/wire_format.h>

#include "evaluate/await_outcome.h"
#include "include/cef_process_message.h"
#include "include/cef_shared_process_message_builder.h"
#include "include/cef_values.h"

namespace pelk {

namespace {

using pelk_wire::kAwaitResultMessageName;

constexpr uint64_t kNameBytes = sizeof(kAwaitResultMessageName) - 1;

// Least significant byte first, whatever the machine's order: 0x0102 in 4 bytes becomes 02 01 00
// 00. More than 8 bytes would shift past the width of the value.
void PutLe(uint64_t value, size_t bytes, uint8_t* out) {
  for (size_t i = 0; i < bytes; ++i)
    out[i] = static_cast<uint8_t>(value >> (8 * i));
}

void SendList(CefRefPtr<CefFrame> frame, const CefString& id,
              const JsonText& text) {
  CefRefPtr<CefProcessMessage> message =
      CefProcessMessage::Create(kAwaitResultMessageName);
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  arguments->SetSize(2);
  arguments->SetString(pelk_wire::kAwaitIdIndex, id);
  CefString json;
  json.FromString(text.data(), text.size());
  arguments->SetString(pelk_wire::kAwaitJsonIndex, json);
  frame->SendProcessMessage(PID_BROWSER, message);
}

bool SendShared(CefRefPtr<CefFrame> frame, const std::string& id,
                const JsonText& text) {
  const uint64_t size = AwaitRegionSize(id.size(), text.size());
  // A 32-bit size_t may not hold the sum, and the header has only 4 bytes for the id's length.
  if (size > SIZE_MAX || id.size() > UINT32_MAX)
    return false;
  CefRefPtr<CefSharedProcessMessageBuilder> builder =
      CefSharedProcessMessageBuilder::Create(kAwaitResultMessageName,
                                             static_cast<size_t>(size));
  // Checking Size() keeps WriteAwaitRegion, which has no bounds check, inside the mapping.
  if (!builder || !builder->IsValid() || builder->Size() < size ||
      !builder->Memory())
    return false;
  // The bytes must be in place before Build, which invalidates the builder.
  WriteAwaitRegion(id, text.data(), text.size(),
                   static_cast<uint8_t*>(builder->Memory()));
  CefRefPtr<CefProcessMessage> message = builder->Build();
  if (!message)
    return false;
  frame->SendProcessMessage(PID_BROWSER, message);
  return true;
}

}  // namespace

bool UsesAwaitList(uint64_t id_bytes, uint64_t json_bytes) {
  if (json_bytes >= pelk_wire::kAwaitSharedFromBytes)
    return false;
  pelk_hostkit::ProcessMessageSize size(kNameBytes);
  size.AddString(id_bytes);
  size.AddString(json_bytes);
  return size.fits();
}

uint64_t AwaitRegionSize(uint64_t id_bytes, uint64_t json_bytes) {
  return pelk_wire::kAwaitRegionHeaderSize + id_bytes + json_bytes;
}

// The id follows the header directly and the JSON follows the id, with no separator or terminator:
// with id "ab", the JSON starts at header size + 2.
void WriteAwaitRegion(const std::string& id, const char* json,
                      size_t json_bytes, uint8_t* region) {
  PutLe(id.size(), 4, region + pelk_wire::kAwaitRegionIdLengthOffset);
  PutLe(json_bytes, 8, region + pelk_wire::kAwaitRegionJsonLengthOffset);
  uint8_t* at = region + pelk_wire::kAwaitRegionHeaderSize;
  std::memcpy(at, id.data(), id.size());
  // memcpy must not be given a null pointer, even for zero bytes.
  if (json_bytes > 0)
    std::memcpy(at + id.size(), json, json_bytes);
}

void HandOffAwaitOutcome(CefRefPtr<CefFrame> frame, const CefString& id,
                         const JsonText& text) {
  if (!frame)
    return;
  const std::string id_text = id.ToString();
  if (UsesAwaitList(id_text.size(), text.size())) {
    SendList(frame, id, text);
    return;
  }
  if (SendShared(frame, id_text, text))
    return;
  std::unique_ptr<JsonText> error = ErrorOutcome(
      pelk_wire::kAwaitErrorTooLarge, "no shared memory for the result");
  // An id too long even for this short error leaves the request without a message.
  if (UsesAwaitList(id_text.size(), error->size()))
    SendList(frame, id, *error);
}

}  // namespace pelk
