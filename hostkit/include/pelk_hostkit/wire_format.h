// What the sub-process and the host application exchange, byte for byte: the
// names of the process messages, the prompt text of a synchronous call, the
// argument record inside it, and the ControlBlock of an evaluation request.
// Both sides include this one header, so that the two can never drift apart.
// Plain constants only: it builds as C++17 and C++20, with or without
// exceptions and RTTI, on every platform.
#ifndef PELK_HOSTKIT_WIRE_FORMAT_H_
#define PELK_HOSTKIT_WIRE_FORMAT_H_

#include <cstddef>
#include <cstdint>

namespace pelk_wire {

// Process messages. "executeInPelk" goes to the host with one list entry per
// script argument, from the browser's main frame (from the calling frame
// when the main frame is in another process); "EvaluateJavaScript" goes
// from the host to a frame with entry 0 the ControlBlock's name and entry 1
// the script.
inline constexpr char kAsyncMessageName[] = "executeInPelk";
inline constexpr char kEvaluateMessageName[] = "EvaluateJavaScript";
inline constexpr size_t kEvaluateControlBlockIndex = 0;
inline constexpr size_t kEvaluateScriptIndex = 1;

// The awaited evaluation. "EvaluateJavaScriptAwait" goes from the host to a
// frame with entry 0 the host's request id (any string; it comes back as
// is) and entry 1 the script. The renderer evaluates the script in that
// frame; a Promise or other thenable is awaited without blocking the
// renderer. When the outcome is known, the same frame sends
// "EvaluateJavaScriptAwaitResult" back, in one of two forms:
//   - a list: entry 0 the request id, entry 1 the outcome's JSON text;
//   - a shared-memory message (CefSharedProcessMessageBuilder; no argument
//     list), when the list would not fit the message limit or the text is
//     at least kAwaitSharedFromBytes: the region holds a u32 LE byte count
//     of the request id's UTF-8 at kAwaitRegionIdLengthOffset, a u64 LE byte
//     count of the JSON text's UTF-8 at kAwaitRegionJsonLengthOffset, then
//     the id's bytes from kAwaitRegionHeaderSize and the JSON text's bytes
//     right after them. The region may be larger than that.
// The outcome's JSON text is one object with exactly one of these members:
//   {"value": V, "type": T}  the script's value (a Promise's fulfilment);
//                            T is "undefined", "null", "boolean",
//                            "number", "string", "array", "object",
//                            "function", "date" or "other" (symbol, BigInt)
//   {"exception": {"kind": "thrown" | "rejected", "name": S, "message": S,
//                  "line": N | null, "column": N | null, "stack": S | null,
//                  "value": V (a rejection's or throw's non-Error value)}}
//   {"error": {"code": C, "message": S}}  no outcome could be had, C below.
// docs/structured_values.md gives the rules that turn a script value into
// V (the same rules for an async call's arguments, minus JSON's text).
inline constexpr char kAwaitMessageName[] = "EvaluateJavaScriptAwait";
inline constexpr char kAwaitResultMessageName[] =
    "EvaluateJavaScriptAwaitResult";
inline constexpr size_t kAwaitIdIndex = 0;
inline constexpr size_t kAwaitScriptIndex = 1;
inline constexpr size_t kAwaitJsonIndex = 1;
inline constexpr size_t kAwaitSharedFromBytes = 65536;
inline constexpr size_t kAwaitRegionIdLengthOffset = 0;
inline constexpr size_t kAwaitRegionJsonLengthOffset = 4;
inline constexpr size_t kAwaitRegionHeaderSize = 12;
// Codes of {"error": ...}.
inline constexpr char kAwaitErrorContextReleased[] = "context_released";
inline constexpr char kAwaitErrorNoContext[] = "no_context";
inline constexpr char kAwaitErrorCycle[] = "cycle";
inline constexpr char kAwaitErrorTooDeep[] = "too_deep";
inline constexpr char kAwaitErrorTooLarge[] = "too_large";
inline constexpr char kAwaitErrorReadFailed[] = "read_failed";
// Limits of a value: nesting of arrays and objects (the value itself is
// depth 0), and the JSON text's UTF-8 bytes.
inline constexpr size_t kMaxValueDepth = 1000;
inline constexpr uint64_t kMaxAwaitJsonBytes = uint64_t{1} << 30;

// The async page call, present only in renderers started with the switch
// kAsyncCallSwitch ("--pelk-async-calls"). executeInPelkAsync(...) returns a
// Promise and sends "executeInPelkAsync" from the calling frame: entry 0 the
// call id (int, above 0, unique among the renderer's pending calls), then
// one entry per argument: null, bool, int, double, string, or (arrays and
// objects) a list or a dictionary, nested at most kMaxAsyncValueDepth deep. The
// host answers with "executeInPelkAsyncReply" to that frame: entry 0 the
// call id, entry 1 a bool (true: fulfil; false: reject), entry 2 the value
// (any of those types) or the rejection's message (a string). A reply for a
// call that is not pending (unknown, answered, or its document gone) is
// ignored. At most kMaxPendingAsyncCalls per document are pending; the next
// call's Promise rejects at once.
inline constexpr char kAsyncCallSwitch[] = "pelk-async-calls";
inline constexpr char kAsyncCallFunctionName[] = "executeInPelkAsync";
inline constexpr char kAsyncCallMessageName[] = "executeInPelkAsync";
inline constexpr char kAsyncReplyMessageName[] = "executeInPelkAsyncReply";
inline constexpr size_t kAsyncCallIdIndex = 0;
inline constexpr size_t kAsyncCallFirstArgumentIndex = 1;
inline constexpr size_t kAsyncReplyIdIndex = 0;
inline constexpr size_t kAsyncReplyFulfilledIndex = 1;
inline constexpr size_t kAsyncReplyValueIndex = 2;
inline constexpr size_t kMaxPendingAsyncCalls = 16384;
// How deep an async call's argument or a reply's value may nest (the value
// itself is depth 0), far below kMaxValueDepth: mojo's validation refuses a
// message nested deeper than its recursion limit of 200, counting each
// struct, array and union of the encoding (three for each list or
// dictionary, a few for the message's own argument list), and Chromium
// ends the process that sent it.
inline constexpr size_t kMaxAsyncValueDepth = 64;

// The message text of the prompt that carries a synchronous call: this
// prefix, then the argument record in RFC 4648 Base64 with pad characters
// and no line breaks.
inline constexpr char kSyncPromptPrefix[] = "type=executeInPelkSync;data=";
inline constexpr size_t kSyncPromptPrefixLength = sizeof(kSyncPromptPrefix) - 1;

// Chromium cuts a dialog's message to this many UTF-16 units before the
// browser process sees it; the default text arrives whole. A call whose
// prompt message would be longer carries its Base64 text as the prompt's
// default text instead, and its message is exactly kSyncPromptInDefault.
// That message is no valid Base64 (and under any decoder fewer bytes than a
// record's header), so a host that knows only the first form refuses it.
inline constexpr size_t kDialogMessageMaxUnits = 10240;
inline constexpr char kSyncPromptInDefault[] =
    "type=executeInPelkSync;data=@default";

// Every message between Chromium's processes (a process message, a prompt
// with its texts, a prompt's answer) must be smaller than this many bytes:
// mojo ends the process that sends one of this size or larger. List strings
// count as UTF-8, a dialog's texts and its answer as two bytes a UTF-16
// unit; message_size.h counts them, with room to spare, for both sides.
inline constexpr size_t kMessageSizeLimit = 134217728;

// The argument record: a header of two unsigned 32-bit little-endian fields
// (the record's byte count, the script's argument count), then one tagged
// value per argument of a kind that has a tag, packed with no gaps.
enum class ArgumentTag : uint8_t {
  kString = 0x00,  // u32 LE byte count, then that many bytes of UTF-8
  kBool = 0x01,    // one byte, 0 or 1
  kInt = 0x02,     // i32 LE
  kDouble = 0x03,  // IEEE 754 binary64, LE
};
inline constexpr size_t kRecordLengthOffset = 0;
inline constexpr size_t kRecordCountOffset = 4;
inline constexpr size_t kRecordHeaderSize = 8;
// Lengths are read as 32-bit signed numbers on the host's side.
inline constexpr size_t kMaxRecordSize = 0x7FFFFFFF;

// The host's ControlBlock: a named mapping of at least 64 bytes, of which
// the renderer maps the first 64. Little-endian, packed.
struct ControlBlock {
  static constexpr size_t kSize = 64;
  // One byte: a State value below, or the host's value.
  static constexpr size_t kStateOffset = 0;
  // Unsigned 32-bit byte count of the text in the ResultBlock (unaligned).
  static constexpr size_t kResultLengthOffset = 1;
  // The ResultBlock's name, ended by a NUL within the remaining bytes.
  static constexpr size_t kResultNameOffset = 5;
  static constexpr size_t kResultNameSize = kSize - kResultNameOffset;
};

// Values of the state byte. Any value the renderer does not write is the
// host's; writing one while the byte reads StateReady is the
// acknowledgement. Every change the renderer makes after its first one is a
// compare-exchange from the value it wrote last, so that a host's write in
// between (StateAbandoned, or any acknowledgement) is never overwritten.
//
//   host's value -> StateWriting -> [StatePlacing -> StateWriting]... ->
//   StatePlacing -> StateReady -> host's value, or StateWithdrawn
//   at any point after StateWriting: StateFailed
inline constexpr uint8_t StateWriting = 1;
inline constexpr uint8_t StateReady = 2;
// The result fields hold the length and the name of a ResultBlock that the
// renderer is creating or filling: the object may exist, incomplete. A host
// that gives up now removes that name itself, so that a renderer that dies
// here leaves nothing behind. Not a result: wait on.
inline constexpr uint8_t StatePlacing = 0x10;
// The renderer could not place the text (no shared-memory object, no memory
// for it, no random number for its name, a ResultBlock that went away): the
// hand-off is over without a result. The result length holds the byte count
// that was not placed and the name is empty. A host that knows only
// StateWriting and StateReady sees a request that never completes.
inline constexpr uint8_t StateFailed = 0x11;
// The host left StateReady unacknowledged for kAcknowledgeSeconds: the
// renderer took its result back (this value first, then the ResultBlock's
// name is removed, then the name field emptied). The name may still stand
// in the field for a moment; it points at nothing of this request's.
inline constexpr uint8_t StateWithdrawn = 0x12;
// Written by the host (an atomic exchange, so that it learns what it
// replaced) when it gives up on a request: before the renderer has reached
// the block, the renderer writes nothing at all; while it places the text,
// it stops and removes what it made; at StateReady, it stops waiting.
inline constexpr uint8_t StateAbandoned = 0x13;

// How long the renderer waits for the acknowledgement before it releases the
// ResultBlock on its own.
inline constexpr int kAcknowledgeSeconds = 15;

}  // namespace pelk_wire

#endif  // PELK_HOSTKIT_WIRE_FORMAT_H_
