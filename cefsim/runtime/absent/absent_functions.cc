// What the stand-in does not implement, in one place: the library's static
// and global C++ functions behind CEF's C API that a sub-process on the
// stand-in never reaches for real (views, networking, files, tracing, the
// browser process's other threads...; what the browser process does have is
// in cefsim/browser/). Each answers as CEF does where the feature is absent:
// null, false, empty or 0, with nothing done. The interfaces' methods are in
// absent_features.h.
#include "include/cef_app.h"
#include "include/cef_browser.h"
#include "include/cef_cookie.h"
#include "include/cef_crash_util.h"
#include "include/cef_drag_data.h"
#include "include/cef_file_util.h"
#include "include/cef_i18n_util.h"
#include "include/cef_image.h"
#include "include/cef_media_router.h"
#include "include/cef_menu_model.h"
#include "include/cef_origin_whitelist.h"
#include "include/cef_parser.h"
#include "include/cef_path_util.h"
#include "include/cef_preference.h"
#include "include/cef_print_settings.h"
#include "include/cef_process_util.h"
#include "include/cef_request.h"
#include "include/cef_request_context.h"
#include "include/cef_resource_bundle.h"
#include "include/cef_response.h"
#include "include/cef_scheme.h"
#include "include/cef_server.h"
#include "include/cef_shared_process_message_builder.h"
#include "include/cef_ssl_info.h"
#include "include/cef_stream.h"
#include "include/cef_task.h"
#include "include/cef_thread.h"
#include "include/cef_trace.h"
#include "include/cef_urlrequest.h"
#include "include/cef_v8.h"
#include "include/cef_values.h"
#include "include/cef_waitable_event.h"
#include "include/cef_xml_reader.h"
#include "include/cef_zip_reader.h"
#include "include/internal/cef_trace_event_internal.h"
#include "include/test/cef_test_helpers.h"
#include "include/test/cef_test_server.h"
#include "include/test/cef_translator_test.h"
#include "include/views/cef_browser_view.h"
#include "include/views/cef_display.h"
#include "include/views/cef_label_button.h"
#include "include/views/cef_menu_button.h"
#include "include/views/cef_panel.h"
#include "include/views/cef_scroll_view.h"
#include "include/views/cef_textfield.h"
#include "include/views/cef_window.h"

// Here `{}` is false: the entry was not added. No list is kept, so the remove and clear functions
// further down have nothing to work on and answer false as well.
bool CefAddCrossOriginWhitelistEntry(const CefString& source_origin,
                                     const CefString& target_protocol,
                                     const CefString& target_domain,
                                     bool allow_target_subdomains) {
  return {};
}

// Null for well-formed, malformed and empty input alike, so the result says nothing about |data|.
// A caller has to test the pointer before it asks for a size or bytes.
CefRefPtr<CefBinaryValue> CefBase64Decode(const CefString& data) {
  return {};
}

// |data| is not read, so a null pointer is as good as a real one. An empty result therefore does
// not mean that |data_size| was 0.
CefString CefBase64Encode(const void* data, size_t data_size) {
  return {};
}

// False says that tracing did not start. |callback| is not run, and its reference is let go on
// return, so code that waits for the completion must look at the return value first.
bool CefBeginTracing(const CefString& categories,
                     CefRefPtr<CefCompletionCallback> callback) {
  return {};
}

// The bytes are neither copied nor kept: the buffer stays the caller's, who may free it as soon as
// this returns.
CefRefPtr<CefBinaryValue> CefBinaryValue::Create(const void* data,
                                                 size_t data_size) {
  return {};
}

// No browser is made and none of the arguments is stored. The references to |client|,
// |extra_info|, |request_context| and |delegate| are dropped on return, so this call leads to no
// callback on the client or the delegate.
CefRefPtr<CefBrowserView> CefBrowserView::CreateBrowserView(
    CefRefPtr<CefClient> client,
    const CefString& url,
    const CefBrowserSettings& settings,
    CefRefPtr<CefDictionaryValue> extra_info,
    CefRefPtr<CefRequestContext> request_context,
    CefRefPtr<CefBrowserViewDelegate> delegate) {
  return {};
}

CefRefPtr<CefBrowserView> CefBrowserView::GetForBrowser(
    CefRefPtr<CefBrowser> browser) {
  return {};
}

// False although there is nothing to clear, so false here does not mean that entries were left
// behind.
bool CefClearCrossOriginWhitelist() {
  return {};
}

bool CefClearSchemeHandlerFactories() {
  return {};
}

// |callback| is dropped without being run. Code that starts its cookie work from that callback
// does not get going, and the null manager is the only sign of it.
CefRefPtr<CefCookieManager> CefCookieManager::GetGlobalManager(
    CefRefPtr<CefCompletionCallback> callback) {
  return {};
}

bool CefCrashReportingEnabled() {
  return {};
}

bool CefCreateDirectory(const CefString& full_path) {
  return {};
}

// |new_temp_path| is not written. It holds whatever the caller put there, so it may be used only
// after a true result.
bool CefCreateNewTempDirectory(const CefString& prefix,
                               CefString& new_temp_path) {
  return {};
}

bool CefCreateTempDirectoryInDirectory(const CefString& base_dir,
                                       const CefString& prefix,
                                       CefString& new_dir) {
  return {};
}

bool CefCreateURL(const CefURLParts& parts, CefString& url) {
  return {};
}

bool CefDeleteFile(const CefString& path, bool recursive) {
  return {};
}

// Nothing is looked up on disk, so false is the answer for a directory that exists too. It must
// not be taken as proof that a path is free.
bool CefDirectoryExists(const CefString& path) {
  return {};
}

// The result is a value-initialised point, not |point| passed through: (300, 200) comes back as
// (0, 0). The conversion the other way does the same, so a round trip does not restore the input.
CefPoint CefDisplay::ConvertScreenPointFromPixels(const CefPoint& point) {
  return {};
}

CefPoint CefDisplay::ConvertScreenPointToPixels(const CefPoint& point) {
  return {};
}

// All four members are 0, whatever |rect| holds: the size is lost along with the position.
CefRect CefDisplay::ConvertScreenRectFromPixels(const CefRect& rect) {
  return {};
}

CefRect CefDisplay::ConvertScreenRectToPixels(const CefRect& rect) {
  return {};
}

// |displays| is not cleared. An empty vector stays empty, which agrees with the count of 0 below,
// but one that already has elements keeps them.
void CefDisplay::GetAllDisplays(std::vector<CefRefPtr<CefDisplay>>& displays) {}

// `{}` is 0 for a size_t, so a loop bounded by this count does not run. That fits the null results
// of the three display lookups that follow.
size_t CefDisplay::GetDisplayCount() {
  return {};
}

CefRefPtr<CefDisplay> CefDisplay::GetDisplayMatchingBounds(
    const CefRect& bounds,
    bool input_pixel_coords) {
  return {};
}

CefRefPtr<CefDisplay> CefDisplay::GetDisplayNearestPoint(
    const CefPoint& point,
    bool input_pixel_coords) {
  return {};
}

CefRefPtr<CefDisplay> CefDisplay::GetPrimaryDisplay() {
  return {};
}


CefRefPtr<CefDragData> CefDragData::Create() {
  return {};
}

// No trace file is written and |callback| is not run. This matches CefBeginTracing, whose false
// result means that there is no trace to end.
bool CefEndTracing(const CefString& tracing_file,
                   CefRefPtr<CefEndTracingCallback> callback) {
  return {};
}

// The script is not run, and with a void return the caller gets no sign of that.
void CefExecuteJavaScriptWithUserGestureForTests(CefRefPtr<CefFrame> frame,
                                                 const CefString& javascript) {}

// Empty rather than |origin_url| unchanged, so text built from the result has a gap where the
// origin would stand.
CefString CefFormatUrlForSecurityDisplay(const CefString& origin_url) {
  return {};
}

// Nothing is appended and nothing removed: |extensions| comes back as it was passed in.
void CefGetExtensionsForMimeType(const CefString& mime_type,
                                 std::vector<CefString>& extensions) {}

// Empty for common extensions such as "html" as well, so an empty result does not single out an
// unknown type.
CefString CefGetMimeType(const CefString& extension) {
  return {};
}

// The same false for each |key|, with |path| left as it was. A caller needs its own fallback for
// the locations it cannot do without.
bool CefGetPath(PathKey key, CefString& path) {
  return {};
}

bool CefGetTempDirectory(CefString& temp_dir) {
  return {};
}

CefRefPtr<CefImage> CefImage::CreateImage() {
  return {};
}

bool CefIsCertStatusError(cef_cert_status_t status) {
  return {};
}

bool CefIsRTL() {
  return {};
}

CefRefPtr<CefLabelButton> CefLabelButton::CreateLabelButton(
    CefRefPtr<CefButtonDelegate> delegate,
    const CefString& text) {
  return {};
}

// |command_line| is neither read nor changed, and no process is started.
bool CefLaunchProcess(CefRefPtr<CefCommandLine> command_line) {
  return {};
}

void CefLoadCRLSetsFile(const CefString& path) {}

CefRefPtr<CefMediaRouter> CefMediaRouter::GetGlobalMediaRouter(
    CefRefPtr<CefCompletionCallback> callback) {
  return {};
}

CefRefPtr<CefMenuButton> CefMenuButton::CreateMenuButton(
    CefRefPtr<CefMenuButtonDelegate> delegate,
    const CefString& text) {
  return {};
}

CefRefPtr<CefMenuModel> CefMenuModel::CreateMenuModel(
    CefRefPtr<CefMenuModelDelegate> delegate) {
  return {};
}

// A constant 0, not a clock. The difference between two calls is 0 too, so it cannot time
// anything, and a loop that waits for it to advance would not end.
int64_t CefNowFromSystemTraceTime() {
  return {};
}

CefRefPtr<CefPanel> CefPanel::CreatePanel(
    CefRefPtr<CefPanelDelegate> delegate) {
  return {};
}

// Null is also how a parse error is reported, so {"a":1} and a broken text look the same to the
// caller. The overload below, for raw bytes, behaves alike and does not read its buffer.
CefRefPtr<CefValue> CefParseJSON(const CefString& json_string,
                                 cef_json_parser_options_t options) {
  return {};
}

CefRefPtr<CefValue> CefParseJSON(const void* json,
                                 size_t json_size,
                                 cef_json_parser_options_t options) {
  return {};
}

// |error_msg_out| is not written. The null result comes without an explanation, and a string
// reused from an earlier call still shows the old message.
CefRefPtr<CefValue> CefParseJSONAndReturnError(
    const CefString& json_string,
    cef_json_parser_options_t options,
    CefString& error_msg_out) {
  return {};
}

// |parts| is left as it was. The runtime's own splitting of URLs does not come through here:
// ParseUrl in canonical_url.cc does it with a type of its own.
bool CefParseURL(const CefString& url, CefURLParts& parts) {
  return {};
}

CefRefPtr<CefPostData> CefPostData::Create() {
  return {};
}

CefRefPtr<CefPostDataElement> CefPostDataElement::Create() {
  return {};
}

CefRefPtr<CefPreferenceManager>
CefPreferenceManager::GetGlobalPreferenceManager() {
  return {};
}

CefRefPtr<CefPrintSettings> CefPrintSettings::Create() {
  return {};
}


// The extension code is not kept and |handler| is released on return, so no native function is
// bound to it by this call.
bool CefRegisterExtension(const CefString& extension_name,
                          const CefString& javascript_code,
                          CefRefPtr<CefV8Handler> handler) {
  return {};
}

// |factory| is not kept, so this registration leads to no request for a handler.
// CefClearSchemeHandlerFactories accordingly has nothing to drop.
bool CefRegisterSchemeHandlerFactory(
    const CefString& scheme_name,
    const CefString& domain_name,
    CefRefPtr<CefSchemeHandlerFactory> factory) {
  return {};
}

bool CefRemoveCrossOriginWhitelistEntry(const CefString& source_origin,
                                        const CefString& target_protocol,
                                        const CefString& target_domain,
                                        bool allow_target_subdomains) {
  return {};
}

CefRefPtr<CefRequest> CefRequest::Create() {
  return {};
}

// Neither |settings| nor |handler| is used. The overload below also answers null when |other| is a
// real context: sharing one is no way round.
CefRefPtr<CefRequestContext> CefRequestContext::CreateContext(
    const CefRequestContextSettings& settings,
    CefRefPtr<CefRequestContextHandler> handler) {
  return {};
}

CefRefPtr<CefRequestContext> CefRequestContext::CreateContext(
    CefRefPtr<CefRequestContext> other,
    CefRefPtr<CefRequestContextHandler> handler) {
  return {};
}

CefRefPtr<CefRequestContext> CefRequestContext::GetGlobalContext() {
  return {};
}

// False for absolute and relative input alike, and |resolved_url| keeps its old content, so it
// must not be read as the resolved address.
bool CefResolveURL(const CefString& base_url,
                   const CefString& relative_url,
                   CefString& resolved_url) {
  return {};
}

CefRefPtr<CefResourceBundle> CefResourceBundle::GetGlobal() {
  return {};
}

CefRefPtr<CefResponse> CefResponse::Create() {
  return {};
}


CefRefPtr<CefScrollView> CefScrollView::CreateScrollView(
    CefRefPtr<CefViewDelegate> delegate) {
  return {};
}

// With a void return the refusal is silent: no port is opened and |handler| is released without
// being told anything. Code must not block until the handler reports a server.
void CefServer::CreateServer(const CefString& address,
                             uint16_t port,
                             int backlog,
                             CefRefPtr<CefServerHandler> handler) {}

void CefSetCrashKeyValue(const CefString& key, const CefString& value) {}

void CefSetDataDirectoryForTests(const CefString& dir) {}



// |data| is not copied or referred to later, so the caller still owns it. The null reader may end
// up as the |stream| of CefXmlReader::Create or CefZipReader::Create, which do not touch it here.
CefRefPtr<CefStreamReader> CefStreamReader::CreateForData(void* data,
                                                          size_t size) {
  return {};
}

CefRefPtr<CefStreamReader> CefStreamReader::CreateForFile(
    const CefString& fileName) {
  return {};
}

CefRefPtr<CefStreamReader> CefStreamReader::CreateForHandler(
    CefRefPtr<CefReadHandler> handler) {
  return {};
}

CefRefPtr<CefStreamWriter> CefStreamWriter::CreateForFile(
    const CefString& fileName) {
  return {};
}

CefRefPtr<CefStreamWriter> CefStreamWriter::CreateForHandler(
    CefRefPtr<CefWriteHandler> handler) {
  return {};
}

CefRefPtr<CefTestServer> CefTestServer::CreateAndStart(
    uint16_t port,
    bool https_server,
    cef_test_cert_type_t https_cert_type,
    CefRefPtr<CefTestServerHandler> handler) {
  return {};
}

CefRefPtr<CefTextfield> CefTextfield::CreateTextfield(
    CefRefPtr<CefTextfieldDelegate> delegate) {
  return {};
}

// This and the Create functions after it give null whatever the values passed, so there is no
// object from which |value| could be read back.
CefRefPtr<CefTranslatorTest> CefTranslatorTest::Create() {
  return {};
}

CefRefPtr<CefTranslatorTestRefPtrLibrary>
CefTranslatorTestRefPtrLibrary::Create(int value) {
  return {};
}

CefRefPtr<CefTranslatorTestRefPtrLibraryChild>
CefTranslatorTestRefPtrLibraryChild::Create(int value, int other_value) {
  return {};
}

CefRefPtr<CefTranslatorTestRefPtrLibraryChildChild>
CefTranslatorTestRefPtrLibraryChildChild::Create(int value,
                                                 int other_value,
                                                 int other_other_value) {
  return {};
}

// A CefOwnPtr is a unique_ptr, so this one is empty and owns nothing. It must be tested before use
// just like the counted pointers above.
CefOwnPtr<CefTranslatorTestScopedLibrary>
CefTranslatorTestScopedLibrary::Create(int value) {
  return {};
}

CefOwnPtr<CefTranslatorTestScopedLibraryChild>
CefTranslatorTestScopedLibraryChild::Create(int value, int other_value) {
  return {};
}

CefOwnPtr<CefTranslatorTestScopedLibraryChildChild>
CefTranslatorTestScopedLibraryChildChild::Create(int value,
                                                 int other_value,
                                                 int other_other_value) {
  return {};
}

// Empty rather than |text| unchanged: "a%20b" gives "", not "a b". CefURIEncode below loses its
// input in the same way.
CefString CefURIDecode(const CefString& text,
                       bool convert_to_utf8,
                       cef_uri_unescape_rule_t unescape_rule) {
  return {};
}

CefString CefURIEncode(const CefString& text, bool use_plus) {
  return {};
}

// No request is started and |client| is released on return, so neither a completion nor an error
// reaches it from this call. The null pointer is the only report of failure.
CefRefPtr<CefURLRequest> CefURLRequest::Create(
    CefRefPtr<CefRequest> request,
    CefRefPtr<CefURLRequestClient> client,
    CefRefPtr<CefRequestContext> request_context) {
  return {};
}

// Null, not a trace with zero frames, so the pointer has to be tested before the frame count is
// asked for.
CefRefPtr<CefV8StackTrace> CefV8StackTrace::GetCurrent(int frame_limit) {
  return {};
}

// |buffer| is not taken over, and |release_callback| is dropped without being called. On this null
// result the memory is still the caller's to free; relying on the callback would leak it.
CefRefPtr<CefV8Value> CefV8Value::CreateArrayBuffer(
    void* buffer,
    size_t length,
    CefRefPtr<CefV8ArrayBufferReleaseCallback> release_callback) {
  return {};
}


// Null even when |initially_signaled| is true, so there is no event to wait on or to signal.
CefRefPtr<CefWaitableEvent> CefWaitableEvent::CreateWaitableEvent(
    bool automatic_reset,
    bool initially_signaled) {
  return {};
}

CefRefPtr<CefWindow> CefWindow::CreateTopLevelWindow(
    CefRefPtr<CefWindowDelegate> delegate) {
  return {};
}

// |node| is not looked at, so a null node and a full one both give the empty string. That is not
// valid JSON and should not be stored as if it were.
CefString CefWriteJSON(CefRefPtr<CefValue> node,
                       cef_json_writer_options_t options) {
  return {};
}

CefRefPtr<CefXmlReader> CefXmlReader::Create(CefRefPtr<CefStreamReader> stream,
                                             EncodingType encodingType,
                                             const CefString& URI) {
  return {};
}

// |src_dir| is not read and |dest_file| is not created, so an older archive at that path stays as
// it is.
bool CefZipDirectory(const CefString& src_dir,
                     const CefString& dest_file,
                     bool include_hidden_files) {
  return {};
}

CefRefPtr<CefZipReader> CefZipReader::Create(
    CefRefPtr<CefStreamReader> stream) {
  return {};
}

// Tracing is never on.
extern "C" {

// The trace macros in CEF's headers call these functions by their plain C names, so the symbols
// have to exist for code that uses the macros to link, even though the bodies are empty.
CEF_EXPORT void cef_trace_event_instant(const char* category,
                                        const char* name,
                                        const char* arg1_name,
                                        uint64_t arg1_val,
                                        const char* arg2_name,
                                        uint64_t arg2_val) {}
// Nothing is recorded here or in cef_trace_event_end, so a begin without its end leaves no state
// behind.
CEF_EXPORT void cef_trace_event_begin(const char* category,
                                      const char* name,
                                      const char* arg1_name,
                                      uint64_t arg1_val,
                                      const char* arg2_name,
                                      uint64_t arg2_val) {}
CEF_EXPORT void cef_trace_event_end(const char* category,
                                    const char* name,
                                    const char* arg1_name,
                                    uint64_t arg1_val,
                                    const char* arg2_name,
                                    uint64_t arg2_val) {}
CEF_EXPORT void cef_trace_counter(const char* category,
                                  const char* name,
                                  const char* value1_name,
                                  uint64_t value1_val,
                                  const char* value2_name,
                                  uint64_t value2_val) {}
CEF_EXPORT void cef_trace_counter_id(const char* category,
                                     const char* name,
                                     uint64_t id,
                                     const char* value1_name,
                                     uint64_t value1_val,
                                     const char* value2_name,
                                     uint64_t value2_val) {}
// |id| is not remembered, so the step and end calls for the same id need no matching begin.
CEF_EXPORT void cef_trace_event_async_begin(const char* category,
                                            const char* name,
                                            uint64_t id,
                                            const char* arg1_name,
                                            uint64_t arg1_val,
                                            const char* arg2_name,
                                            uint64_t arg2_val) {}
CEF_EXPORT void cef_trace_event_async_step_into(const char* category,
                                                const char* name,
                                                uint64_t id,
                                                uint64_t step,
                                                const char* arg1_name,
                                                uint64_t arg1_val) {}
CEF_EXPORT void cef_trace_event_async_step_past(const char* category,
                                                const char* name,
                                                uint64_t id,
                                                uint64_t step,
                                                const char* arg1_name,
                                                uint64_t arg1_val) {}
CEF_EXPORT void cef_trace_event_async_end(const char* category,
                                          const char* name,
                                          uint64_t id,
                                          const char* arg1_name,
                                          uint64_t arg1_val,
                                          const char* arg2_name,
                                          uint64_t arg2_val) {}

}  // extern "C"
