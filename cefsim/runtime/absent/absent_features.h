// What the stand-in does not implement, in one place: every method of the
// CEF interfaces that the runtime (and the browser process's side, in
// cefsim/browser/) implements answers here as CEF does where a feature is
// absent (null, false, empty, 0; nothing done). Their classes derive from
// these and override only what they really do.
#ifndef CEFSIM_RUNTIME_ABSENT_ABSENT_FEATURES_H_
#define CEFSIM_RUNTIME_ABSENT_ABSENT_FEATURES_H_

#include <vector>

#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_command_line.h"
#include "include/cef_dom.h"
#include "include/cef_frame.h"
#include "include/cef_process_message.h"
#include "include/cef_request.h"
#include "include/cef_shared_memory_region.h"
#include "include/cef_string_visitor.h"
#include "include/cef_task.h"
#include "include/cef_urlrequest.h"
#include "include/cef_v8.h"
#include "include/cef_values.h"

namespace cefsim {

// Each {} value-initializes the declared return type, giving false, 0 or a null CefRefPtr. The
// class does not define the reference counting methods of CefBaseRefCounted, so it stays abstract
// and a concrete subclass has to supply them, usually with IMPLEMENT_REFCOUNTING. No state is kept
// here, so a subclass that makes one method real must also override the methods that report on it.
class AbsentBrowser : public CefBrowser {
 public:
  // Code that tests validity before use will treat the object as gone unless a subclass overrides
  // this.
  bool IsValid() override { return {}; }
  // Null, so a chained call such as browser->GetHost()->CloseBrowser(false) needs either an
  // override or a null check.
  CefRefPtr<CefBrowserHost> GetHost() override { return {}; }
  bool CanGoBack() override { return {}; }
  // Navigation and reload requests end here without starting a load, so no load notification
  // follows from them, and IsLoading stays false throughout.
  void GoBack() override {}
  bool CanGoForward() override { return {}; }
  void GoForward() override {}
  bool IsLoading() override { return {}; }
  void Reload() override {}
  void ReloadIgnoreCache() override {}
  void StopLoad() override {}
  int GetIdentifier() override { return {}; }
  // False even when |that| is this same object, so a subclass whose browsers get compared needs
  // its own identity test.
  bool IsSame(CefRefPtr<CefBrowser> /*that*/) override { return {}; }
  bool IsPopup() override { return {}; }
  bool HasDocument() override { return {}; }
  CefRefPtr<CefFrame> GetMainFrame() override { return {}; }
  CefRefPtr<CefFrame> GetFocusedFrame() override { return {}; }
  // The two GetFrame overloads go together: a subclass that declares just one hides the other for
  // calls made through the subclass type, though calls through CefBrowser still reach both.
  CefRefPtr<CefFrame> GetFrame(int64_t /*identifier*/) override { return {}; }
  CefRefPtr<CefFrame> GetFrame(const CefString& /*name*/) override {
    return {};
  }
  // Agrees with the two methods below, which add nothing. They do not clear the vector either, so
  // entries the caller left in it remain and must not be taken for frames.
  size_t GetFrameCount() override { return {}; }
  void GetFrameIdentifiers(std::vector<int64_t>& /*identifiers*/) override {}
  void GetFrameNames(std::vector<CefString>& /*names*/) override {}
};

// Many of these methods would normally answer later through a callback, observer or handler. The
// defaults drop such arguments without calling them, so a caller that waits for an answer waits
// forever unless the subclass overrides the method.
class AbsentBrowserHost : public CefBrowserHost {
 public:
  CefRefPtr<CefBrowser> GetBrowser() override { return {}; }
  // Ignores even a forced close, so no close sequence begins. A subclass that has a lifetime to
  // end must override this together with TryCloseBrowser.
  void CloseBrowser(bool /*force_close*/) override {}
  bool TryCloseBrowser() override { return {}; }
  void SetFocus(bool /*focus*/) override {}
  // The empty value is a null handle or 0, depending on the platform's handle type, and must not
  // be passed on as a parent window.
  CefWindowHandle GetWindowHandle() override { return {}; }
  CefWindowHandle GetOpenerWindowHandle() override { return {}; }
  bool HasView() override { return {}; }
  CefRefPtr<CefClient> GetClient() override { return {}; }
  CefRefPtr<CefRequestContext> GetRequestContext() override { return {}; }
  bool CanZoom(cef_zoom_command_t /*command*/) override { return {}; }
  void Zoom(cef_zoom_command_t /*command*/) override {}
  // Level 0 is also Chromium's unzoomed level, 100%, so the answer reads as an ordinary page.
  // SetZoomLevel(1.0) followed by GetZoomLevel still gives 0.
  double GetDefaultZoomLevel() override { return {}; }
  double GetZoomLevel() override { return {}; }
  void SetZoomLevel(double /*zoomLevel*/) override {}
  // Shows no dialog and does not report a cancel: |callback| is released without being run.
  void RunFileDialog(
      FileDialogMode /*mode*/,
      const CefString& /*title*/,
      const CefString& /*default_file_path*/,
      const std::vector<CefString>& /*accept_filters*/,
      CefRefPtr<CefRunFileDialogCallback> /*callback*/) override {}
  void StartDownload(const CefString& /*url*/) override {}
  void DownloadImage(
      const CefString& /*image_url*/,
      bool /*is_favicon*/,
      uint32_t /*max_image_size*/,
      bool /*bypass_cache*/,
      CefRefPtr<CefDownloadImageCallback> /*callback*/) override {}
  void Print() override {}
  // Writes no file, and since success or failure is reported only through |callback|, the caller
  // learns of neither.
  void PrintToPDF(const CefString& /*path*/,
                  const CefPdfPrintSettings& /*settings*/,
                  CefRefPtr<CefPdfPrintCallback> /*callback*/) override {}
  // Starts no search, so no result counts are reported to a find handler.
  void Find(const CefString& /*searchText*/,
            bool /*forward*/,
            bool /*matchCase*/,
            bool /*findNext*/) override {}
  void StopFinding(bool /*clearSelection*/) override {}
  // Opens no window, which keeps HasDevTools below truthful with its constant false.
  void ShowDevTools(const CefWindowInfo& /*windowInfo*/,
                    CefRefPtr<CefClient> /*client*/,
                    const CefBrowserSettings& /*settings*/,
                    const CefPoint& /*inspect_element_at*/) override {}
  void CloseDevTools() override {}
  bool HasDevTools() override { return {}; }
  bool SendDevToolsMessage(const void* /*message*/,
                           size_t /*message_size*/) override {
    return {};
  }
  // The result is 0 even if the caller chose its own id, say 7. Since 0 means nothing was
  // submitted, no later result should be expected for that id.
  int ExecuteDevToolsMethod(int /*message_id*/,
                            const CefString& /*method*/,
                            CefRefPtr<CefDictionaryValue> /*params*/) override {
    return {};
  }
  // The observer is not kept, and there is no registration object whose release would end the
  // observation.
  CefRefPtr<CefRegistration> AddDevToolsMessageObserver(
      CefRefPtr<CefDevToolsMessageObserver> /*observer*/) override {
    return {};
  }
  void GetNavigationEntries(CefRefPtr<CefNavigationEntryVisitor> /*visitor*/,
                            bool /*current_only*/) override {}
  void ReplaceMisspelling(const CefString& /*word*/) override {}
  void AddWordToDictionary(const CefString& /*word*/) override {}
  // False describes a browser with an ordinary window. A subclass that renders off screen has to
  // override this along with the size, paint and input methods below.
  bool IsWindowRenderingDisabled() override { return {}; }
  void WasResized() override {}
  void WasHidden(bool /*hidden*/) override {}
  void NotifyScreenInfoChanged() override {}
  // Schedules no repaint, so a caller cannot use this to force a paint callback.
  void Invalidate(PaintElementType /*type*/) override {}
  void SendExternalBeginFrame() override {}
  // Key, mouse, wheel and touch events are swallowed from here on; the page sees none of them and
  // the sender gets no sign of it.
  void SendKeyEvent(const CefKeyEvent& /*event*/) override {}
  void SendMouseClickEvent(const CefMouseEvent& /*event*/,
                           MouseButtonType /*type*/,
                           bool /*mouseUp*/,
                           int /*clickCount*/) override {}
  void SendMouseMoveEvent(const CefMouseEvent& /*event*/,
                          bool /*mouseLeave*/) override {}
  void SendMouseWheelEvent(const CefMouseEvent& /*event*/,
                           int /*deltaX*/,
                           int /*deltaY*/) override {}
  void SendTouchEvent(const CefTouchEvent& /*event*/) override {}
  void SendCaptureLostEvent() override {}
  void NotifyMoveOrResizeStarted() override {}
  // Zero frames per second is not a usable rate: code that computes an interval as 1000 / rate
  // must check for it first. A rate given to the setter below is not remembered.
  int GetWindowlessFrameRate() override { return {}; }
  void SetWindowlessFrameRate(int /*frame_rate*/) override {}
  // The four composition methods form one sequence of set, commit, finish and cancel. None keeps
  // any text, so an override of one usually needs the others to agree with it.
  void ImeSetComposition(
      const CefString& /*text*/,
      const std::vector<CefCompositionUnderline>& /*underlines*/,
      const CefRange& /*replacement_range*/,
      const CefRange& /*selection_range*/) override {}
  void ImeCommitText(const CefString& /*text*/,
                     const CefRange& /*replacement_range*/,
                     int /*relative_cursor_pos*/) override {}
  void ImeFinishComposingText(bool /*keep_selection*/) override {}
  void ImeCancelComposition() override {}
  // The drag methods hold no drag in progress, so enter, over, leave and drop may arrive in any
  // order without effect. The reference to |drag_data| is released on return.
  void DragTargetDragEnter(CefRefPtr<CefDragData> /*drag_data*/,
                           const CefMouseEvent& /*event*/,
                           DragOperationsMask /*allowed_ops*/) override {}
  void DragTargetDragOver(const CefMouseEvent& /*event*/,
                          DragOperationsMask /*allowed_ops*/) override {}
  void DragTargetDragLeave() override {}
  void DragTargetDrop(const CefMouseEvent& /*event*/) override {}
  void DragSourceEndedAt(int /*x*/,
                         int /*y*/,
                         DragOperationsMask /*op*/) override {}
  void DragSourceSystemDragEnded() override {}
  CefRefPtr<CefNavigationEntry> GetVisibleNavigationEntry() override {
    return {};
  }
  void SetAccessibilityState(cef_state_t /*accessibility_state*/) override {}
  void SetAutoResizeEnabled(bool /*enabled*/,
                            const CefSize& /*min_size*/,
                            const CefSize& /*max_size*/) override {}
  CefRefPtr<CefExtension> GetExtension() override { return {}; }
  bool IsBackgroundHost() override { return {}; }
  // Muting is not recorded: SetAudioMuted(true) leaves IsAudioMuted at false.
  void SetAudioMuted(bool /*mute*/) override {}
  bool IsAudioMuted() override { return {}; }
};

// Describes a frame that belongs to no browser, has no parent and shows no document. The editing
// and loading commands return void, so a caller cannot tell from the call itself that nothing
// happened.
class AbsentFrame : public CefFrame {
 public:
  bool IsValid() override { return {}; }
  void Undo() override {}
  void Redo() override {}
  void Cut() override {}
  void Copy() override {}
  void Paste() override {}
  void Delete() override {}
  void SelectAll() override {}
  void ViewSource() override {}
  // The visitor is never called, not even with an empty string, so code that continues inside the
  // visitor does not continue. GetText and VisitDOM behave the same way.
  void GetSource(CefRefPtr<CefStringVisitor> /*visitor*/) override {}
  void GetText(CefRefPtr<CefStringVisitor> /*visitor*/) override {}
  void LoadRequest(CefRefPtr<CefRequest> /*request*/) override {}
  void LoadURL(const CefString& /*url*/) override {}
  // The script is discarded without being parsed, so even a syntax error in |code| goes
  // unreported.
  void ExecuteJavaScript(const CefString& /*code*/,
                         const CefString& /*script_url*/,
                         int /*start_line*/) override {}
  // False even for a browser's only frame. A subclass that serves as the main frame must override
  // this, or code that filters on the main frame will skip it.
  bool IsMain() override { return {}; }
  bool IsFocused() override { return {}; }
  CefString GetName() override { return {}; }
  // Frames that keep this default all share the identifier 0, so it cannot serve as a key to tell
  // them apart.
  int64_t GetIdentifier() override { return {}; }
  CefRefPtr<CefFrame> GetParent() override { return {}; }
  CefString GetURL() override { return {}; }
  CefRefPtr<CefBrowser> GetBrowser() override { return {}; }
  // Null, so callers have to check before they call Enter or Eval on the result.
  CefRefPtr<CefV8Context> GetV8Context() override { return {}; }
  void VisitDOM(CefRefPtr<CefDOMVisitor> /*visitor*/) override {}
  // No request starts, and |client| gets no completion call; the null result is the only sign of
  // that.
  CefRefPtr<CefURLRequest> CreateURLRequest(
      CefRefPtr<CefRequest> /*request*/,
      CefRefPtr<CefURLRequestClient> /*client*/) override {
    return {};
  }
  // The message is dropped, and the void return gives the sender no error to act on.
  void SendProcessMessage(CefProcessId /*target_process*/,
                          CefRefPtr<CefProcessMessage> /*message*/) override {}
};

// A context that cannot be entered and runs no script. Its browser, frame and global object are
// null, so a subclass must supply whichever of them its callers follow.
class AbsentV8Context : public CefV8Context {
 public:
  CefRefPtr<CefTaskRunner> GetTaskRunner() override { return {}; }
  bool IsValid() override { return {}; }
  CefRefPtr<CefBrowser> GetBrowser() override { return {}; }
  CefRefPtr<CefFrame> GetFrame() override { return {}; }
  CefRefPtr<CefV8Value> GetGlobal() override { return {}; }
  // False tells the caller that the context was not entered, so work that depends on a current
  // context should not go ahead and no matching Exit is owed.
  bool Enter() override { return {}; }
  bool Exit() override { return {}; }
  bool IsSame(CefRefPtr<CefV8Context> /*that*/) override { return {}; }
  // Fails without explaining why: |retval| and |exception| keep whatever they held before the
  // call. A caller that reads the exception after a false result must check it for null first.
  bool Eval(const CefString& /*code*/,
            const CefString& /*script_url*/,
            int /*start_line*/,
            CefRefPtr<CefV8Value>& /*retval*/,
            CefRefPtr<CefV8Exception>& /*exception*/) override {
    return {};
  }
};

// A value of no type at all. Subclasses give it one by overriding a type test together with the
// matching getter; an integer value, for instance, needs both IsInt and GetIntValue.
class AbsentV8Value : public CefV8Value {
 public:
  bool IsValid() override { return {}; }
  // Even the undefined and null tests are false, so a subclass standing for either of those has to
  // say so explicitly.
  bool IsUndefined() override { return {}; }
  bool IsNull() override { return {}; }
  bool IsBool() override { return {}; }
  bool IsInt() override { return {}; }
  bool IsUInt() override { return {}; }
  bool IsDouble() override { return {}; }
  bool IsDate() override { return {}; }
  bool IsString() override { return {}; }
  bool IsObject() override { return {}; }
  bool IsArray() override { return {}; }
  bool IsArrayBuffer() override { return {}; }
  bool IsFunction() override { return {}; }
  bool IsPromise() override { return {}; }
  bool IsSame(CefRefPtr<CefV8Value> /*that*/) override { return {}; }
  // The getters return the zero of their type instead of converting or raising an error, so 0 or
  // false means something only after the matching type test has returned true.
  bool GetBoolValue() override { return {}; }
  int32_t GetIntValue() override { return {}; }
  uint32_t GetUIntValue() override { return {}; }
  double GetDoubleValue() override { return {}; }
  // A zero CefBaseTime, which is a null time and not the current one.
  CefBaseTime GetDateValue() override { return {}; }
  CefString GetStringValue() override { return {}; }
  bool IsUserCreated() override { return {}; }
  // With no exception recorded, the three methods here agree: none pending, none to fetch, none
  // cleared.
  bool HasException() override { return {}; }
  CefRefPtr<CefV8Exception> GetException() override { return {}; }
  bool ClearException() override { return {}; }
  bool WillRethrowExceptions() override { return {}; }
  // False reports that the setting was not taken, and WillRethrowExceptions goes on answering
  // false.
  bool SetRethrowExceptions(bool /*rethrow*/) override { return {}; }
  // HasValue, DeleteValue, GetValue and SetValue are each overloaded by key and by index.
  // Declaring one overload in a subclass hides its siblings for calls through the subclass type,
  // so override them together or add a using declaration.
  bool HasValue(const CefString& /*key*/) override { return {}; }
  bool HasValue(int /*index*/) override { return {}; }
  bool DeleteValue(const CefString& /*key*/) override { return {}; }
  bool DeleteValue(int /*index*/) override { return {}; }
  CefRefPtr<CefV8Value> GetValue(const CefString& /*key*/) override {
    return {};
  }
  CefRefPtr<CefV8Value> GetValue(int /*index*/) override { return {}; }
  bool SetValue(const CefString& /*key*/,
                CefRefPtr<CefV8Value> /*value*/,
                PropertyAttribute /*attribute*/) override {
    return {};
  }
  bool SetValue(int /*index*/, CefRefPtr<CefV8Value> /*value*/) override {
    return {};
  }
  // This third overload installs an accessor instead of storing a value, which is why it takes no
  // value argument. False means no accessor was installed.
  bool SetValue(const CefString& /*key*/,
                AccessControl /*settings*/,
                PropertyAttribute /*attribute*/) override {
    return {};
  }
  // |keys| is left as it was, so the false result has to be checked before the vector is used.
  bool GetKeys(std::vector<CefString>& /*keys*/) override { return {}; }
  // The reference is released on return, so |user_data| may be destroyed here if the caller held
  // no other, and GetUserData stays null.
  bool SetUserData(CefRefPtr<CefBaseRefCounted> /*user_data*/) override {
    return {};
  }
  CefRefPtr<CefBaseRefCounted> GetUserData() override { return {}; }
  int GetExternallyAllocatedMemory() override { return {}; }
  // The adjustment is not added up: passing 4096 returns 0, and so does the next query.
  int AdjustExternallyAllocatedMemory(int /*change_in_bytes*/) override {
    return {};
  }
  // Zero lets a loop over the elements end at once, which is harmless even for a caller that
  // skipped the IsArray test.
  int GetArrayLength() override { return {}; }
  CefRefPtr<CefV8ArrayBufferReleaseCallback> GetArrayBufferReleaseCallback()
      override {
    return {};
  }
  bool NeuterArrayBuffer() override { return {}; }
  CefString GetFunctionName() override { return {}; }
  CefRefPtr<CefV8Handler> GetFunctionHandler() override { return {}; }
  // A null result is how a failed call is reported, yet HasException stays false, so the caller
  // gets no reason for the failure. The handler is not run and the arguments are not looked at.
  CefRefPtr<CefV8Value> ExecuteFunction(
      CefRefPtr<CefV8Value> /*object*/,
      const CefV8ValueList& /*arguments*/) override {
    return {};
  }
  CefRefPtr<CefV8Value> ExecuteFunctionWithContext(
      CefRefPtr<CefV8Context> /*context*/,
      CefRefPtr<CefV8Value> /*object*/,
      const CefV8ValueList& /*arguments*/) override {
    return {};
  }
  // False means the promise was not settled, so script that awaits it is not resumed by this call.
  bool ResolvePromise(CefRefPtr<CefV8Value> /*arg*/) override { return {}; }
  bool RejectPromise(const CefString& /*errorMsg*/) override { return {}; }
};

// An exception with no text and no position. Line numbers count from 1, so the 0 returned here
// reads as an unknown line and not as the first one.
class AbsentV8Exception : public CefV8Exception {
 public:
  CefString GetMessage() override { return {}; }
  CefString GetSourceLine() override { return {}; }
  CefString GetScriptResourceName() override { return {}; }
  int GetLineNumber() override { return {}; }
  int GetStartPosition() override { return {}; }
  int GetEndPosition() override { return {}; }
  int GetStartColumn() override { return {}; }
  int GetEndColumn() override { return {}; }
};

// Looks like an empty list that refuses every change. Reads give no error for a bad index; they
// return the same empty answer for index 0 as for index 1000.
class AbsentListValue : public CefListValue {
 public:
  bool IsValid() override { return {}; }
  bool IsOwned() override { return {}; }
  bool IsReadOnly() override { return {}; }
  bool IsSame(CefRefPtr<CefListValue> /*that*/) override { return {}; }
  // Compares no contents, so two lists that both keep this default are still reported as unequal.
  bool IsEqual(CefRefPtr<CefListValue> /*that*/) override { return {}; }
  // Null and not an empty list, so a caller that copies before changing must check the result.
  CefRefPtr<CefListValue> Copy() override { return {}; }
  // Refuses to grow, so GetSize stays 0. A subclass with real storage should change these two
  // together.
  bool SetSize(size_t /*size*/) override { return {}; }
  size_t GetSize() override { return {}; }
  bool Clear() override { return {}; }
  bool Remove(size_t /*index*/) override { return {}; }
  // The zero value of CefValueType is VTYPE_INVALID, which is distinct from VTYPE_NULL: it says
  // there is no entry, not that an entry holds null.
  CefValueType GetType(size_t /*index*/) override { return {}; }
  CefRefPtr<CefValue> GetValue(size_t /*index*/) override { return {}; }
  // A false, 0 or empty string from these getters looks the same as a stored one; GetType is what
  // tells a missing entry from a real value.
  bool GetBool(size_t /*index*/) override { return {}; }
  int GetInt(size_t /*index*/) override { return {}; }
  double GetDouble(size_t /*index*/) override { return {}; }
  CefString GetString(size_t /*index*/) override { return {}; }
  CefRefPtr<CefBinaryValue> GetBinary(size_t /*index*/) override { return {}; }
  CefRefPtr<CefDictionaryValue> GetDictionary(size_t /*index*/) override {
    return {};
  }
  CefRefPtr<CefListValue> GetList(size_t /*index*/) override { return {}; }
  // Each setter returns false and stores nothing, so code that ignores the result loses the value
  // silently. The container setters also release their reference to the value passed in.
  bool SetValue(size_t /*index*/, CefRefPtr<CefValue> /*value*/) override {
    return {};
  }
  bool SetNull(size_t /*index*/) override { return {}; }
  bool SetBool(size_t /*index*/, bool /*value*/) override { return {}; }
  bool SetInt(size_t /*index*/, int /*value*/) override { return {}; }
  bool SetDouble(size_t /*index*/, double /*value*/) override { return {}; }
  bool SetString(size_t /*index*/, const CefString& /*value*/) override {
    return {};
  }
  bool SetBinary(size_t /*index*/,
                 CefRefPtr<CefBinaryValue> /*value*/) override {
    return {};
  }
  bool SetDictionary(size_t /*index*/,
                     CefRefPtr<CefDictionaryValue> /*value*/) override {
    return {};
  }
  bool SetList(size_t /*index*/, CefRefPtr<CefListValue> /*value*/) override {
    return {};
  }
};

// The keyed counterpart of the list defaults: no key is present, and nothing can be added or
// removed. A subclass that stores entries has to keep HasKey, GetKeys, GetSize and GetType in step
// with one another.
class AbsentDictionaryValue : public CefDictionaryValue {
 public:
  bool IsValid() override { return {}; }
  bool IsOwned() override { return {}; }
  bool IsReadOnly() override { return {}; }
  bool IsSame(CefRefPtr<CefDictionaryValue> /*that*/) override { return {}; }
  bool IsEqual(CefRefPtr<CefDictionaryValue> /*that*/) override { return {}; }
  // Null whichever way the flag is set, so a null result does not mean that the children were
  // empty.
  CefRefPtr<CefDictionaryValue> Copy(bool /*exclude_empty_children*/) override {
    return {};
  }
  size_t GetSize() override { return {}; }
  bool Clear() override { return {}; }
  bool HasKey(const CefString& /*key*/) override { return {}; }
  // False with |keys| untouched; a vector reused from an earlier call still holds its old keys.
  bool GetKeys(KeyList& /*keys*/) override { return {}; }
  bool Remove(const CefString& /*key*/) override { return {}; }
  // VTYPE_INVALID again, which matches HasKey answering false for the same key.
  CefValueType GetType(const CefString& /*key*/) override { return {}; }
  CefRefPtr<CefValue> GetValue(const CefString& /*key*/) override { return {}; }
  bool GetBool(const CefString& /*key*/) override { return {}; }
  int GetInt(const CefString& /*key*/) override { return {}; }
  double GetDouble(const CefString& /*key*/) override { return {}; }
  CefString GetString(const CefString& /*key*/) override { return {}; }
  CefRefPtr<CefBinaryValue> GetBinary(const CefString& /*key*/) override {
    return {};
  }
  // Null, so nested lookups have to check each level before going one deeper.
  CefRefPtr<CefDictionaryValue> GetDictionary(
      const CefString& /*key*/) override {
    return {};
  }
  CefRefPtr<CefListValue> GetList(const CefString& /*key*/) override {
    return {};
  }
  // These setters refuse in the same way for new and existing keys, so a false result says nothing
  // about whether the key was there.
  bool SetValue(const CefString& /*key*/,
                CefRefPtr<CefValue> /*value*/) override {
    return {};
  }
  bool SetNull(const CefString& /*key*/) override { return {}; }
  bool SetBool(const CefString& /*key*/, bool /*value*/) override { return {}; }
  bool SetInt(const CefString& /*key*/, int /*value*/) override { return {}; }
  bool SetDouble(const CefString& /*key*/, double /*value*/) override {
    return {};
  }
  bool SetString(const CefString& /*key*/,
                 const CefString& /*value*/) override {
    return {};
  }
  bool SetBinary(const CefString& /*key*/,
                 CefRefPtr<CefBinaryValue> /*value*/) override {
    return {};
  }
  bool SetDictionary(const CefString& /*key*/,
                     CefRefPtr<CefDictionaryValue> /*value*/) override {
    return {};
  }
  bool SetList(const CefString& /*key*/,
               CefRefPtr<CefListValue> /*value*/) override {
    return {};
  }
};

// A message without a name or a payload. A receiver that picks its handler by comparing names will
// match none, and a subclass needs at least GetName and GetArgumentList to carry anything.
class AbsentProcessMessage : public CefProcessMessage {
 public:
  bool IsValid() override { return {}; }
  bool IsReadOnly() override { return {}; }
  CefRefPtr<CefProcessMessage> Copy() override { return {}; }
  CefString GetName() override { return {}; }
  // Null, not an empty list, so the common pattern of filling message->GetArgumentList() right
  // after creation depends on the subclass overriding this.
  CefRefPtr<CefListValue> GetArgumentList() override { return {}; }
  // Null tells the receiver that the payload, if there is one, is in the argument list and not in
  // shared memory.
  CefRefPtr<CefSharedMemoryRegion> GetSharedMemoryRegion() override {
    return {};
  }
};

// A command line that parses nothing and remembers nothing. The void methods that change it give
// no sign of being ignored, so a subclass that overrides the append methods must also override the
// queries that read the result back.
class AbsentCommandLine : public CefCommandLine {
 public:
  bool IsValid() override { return {}; }
  bool IsReadOnly() override { return {}; }
  CefRefPtr<CefCommandLine> Copy() override { return {}; }
  // The arguments are not read, so nothing here depends on |argv| holding |argc| entries or
  // staying alive after the call.
  void InitFromArgv(int /*argc*/, const char* const* /*argv*/) override {}
  void InitFromString(const CefString& /*command_line*/) override {}
  void Reset() override {}
  // Adds no entry, not even the program name, so a caller must not assume that element 0 exists.
  void GetArgv(std::vector<CefString>& /*argv*/) override {}
  CefString GetCommandLineString() override { return {}; }
  CefString GetProgram() override { return {}; }
  void SetProgram(const CefString& /*program*/) override {}
  bool HasSwitches() override { return {}; }
  bool HasSwitch(const CefString& /*name*/) override { return {}; }
  // An empty value can also come from a switch given without a value, so HasSwitch is the test for
  // presence.
  CefString GetSwitchValue(const CefString& /*name*/) override { return {}; }
  void GetSwitches(SwitchMap& /*switches*/) override {}
  // The switch is lost: AppendSwitch followed by HasSwitch with the same name still gives false.
  void AppendSwitch(const CefString& /*name*/) override {}
  void AppendSwitchWithValue(const CefString& /*name*/,
                             const CefString& /*value*/) override {}
  bool HasArguments() override { return {}; }
  void GetArguments(ArgumentList& /*arguments*/) override {}
  void AppendArgument(const CefString& /*argument*/) override {}
  void PrependWrapper(const CefString& /*wrapper*/) override {}
};

}  // namespace cefsim

#endif  // CEFSIM_RUNTIME_ABSENT_ABSENT_FEATURES_H_
