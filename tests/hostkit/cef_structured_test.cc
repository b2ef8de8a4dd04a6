// The kit's CEF side of the awaited evaluation and of the async page call,
// through the stand-in's libcef: the messages it makes, the result message
// in both forms (a region whose header lies included), the call read from
// nested list and dictionary values, and replies too large or too deep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "include/cef_process_message.h"
#include "include/cef_shared_memory_region.h"
#include "include/cef_shared_process_message_builder.h"
#include "include/cef_values.h"
#include "pelk_hostkit/cef/async_call_message.h"
#include "pelk_hostkit/cef/await_message.h"
#include "pelk_hostkit/cef/structured_values.h"
#include "pelk_hostkit/wire_format.h"

namespace {

using pelk_hostkit::Value;

TEST(CefAwaitMessageTest, CarriesTheIdAndTheScript) {
  std::string error;
  CefRefPtr<CefProcessMessage> message = pelk_hostkit::CreateAwaitMessage(
      "pelk-await-1", "new Promise(r => r('\xC3\xA9'))", &error);
  // Asserted because the message is dereferenced next; the error text tells why none was made.
  ASSERT_TRUE(message) << error;
  EXPECT_EQ(message->GetName().ToString(), pelk_wire::kAwaitMessageName);
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  ASSERT_EQ(args->GetSize(), 2u);
  EXPECT_EQ(args->GetString(pelk_wire::kAwaitIdIndex).ToString(),
            "pelk-await-1");
  EXPECT_EQ(args->GetString(pelk_wire::kAwaitScriptIndex).ToString(),
            "new Promise(r => r('\xC3\xA9'))");

  // A script Chromium could not carry makes no message.
  EXPECT_FALSE(pelk_hostkit::CreateAwaitMessage(
      "id", std::string(pelk_wire::kMessageSizeLimit, ' '), &error));
  EXPECT_NE(error.find("reaches Chromium's limit of 134217728"),
            std::string::npos)
      << error;
}

// Builds a message in list form, with entry i of the vector at index i of the argument list. The
// name and the entry types are not checked, so the tests also use it for malformed results and for
// async calls. An empty vector leaves the argument list empty.
CefRefPtr<CefProcessMessage> ListResult(const char* name,
                                        std::vector<Value> entries) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
  for (size_t i = 0; i < entries.size(); ++i)
    pelk_hostkit::WriteStructuredValue(message->GetArgumentList(), i,
                                       entries[i]);
  return message;
}

TEST(CefAwaitMessageTest, ListForm) {
  const char* kResult = pelk_wire::kAwaitResultMessageName;
  // The id is read before the outcome, so a bad outcome still reports its id: {"a-3", 5} fails
  // with "a-3". With {7, "{}"} there is no usable id and it stays empty. The message name comes
  // before both: under the wrong name even "a-5" is not reported, and a null message gives that
  // same error.
  const struct {
    CefRefPtr<CefProcessMessage> message;
    bool ok;
    const char* id;
    // Matched as a part of the reader's error. An empty string is found in any text, so for the
    // good rows it is the ok flag that decides.
    const char* error;
  } kCases[] = {
      {ListResult(kResult, {"a-1", R"({"value":[1,"x"],"type":"array"})"}),
       true, "a-1", ""},
      {ListResult(kResult, {"", R"({"value":null,"type":"null"})"}), true, "",
       ""},
      // The id is known even when the outcome is not.
      {ListResult(kResult, {"a-2", "{\"value\":"}), false, "a-2",
       "unexpected end of text"},
      {ListResult(kResult, {"a-3", 5}), false, "a-3",
       "entry 1 (the outcome) is not a string"},
      {ListResult(kResult, {"a-4"}), false, "a-4",
       "entry 1 (the outcome) is not a string"},
      {ListResult(kResult, {7, "{}"}), false, "",
       "entry 0 (the request id) is not a string"},
      {ListResult(kResult, {}), false, "",
       "entry 0 (the request id) is not a string"},
      {ListResult(pelk_wire::kAwaitMessageName, {"a-5", "{}"}), false, "",
       "not an \"EvaluateJavaScriptAwaitResult\" message"},
      {nullptr, false, "", "not an \"EvaluateJavaScriptAwaitResult\" message"},
  };
  for (const auto& c : kCases) {
    const pelk_hostkit::AwaitResult result =
        pelk_hostkit::ReadAwaitResult(c.message);
    EXPECT_EQ(result.ok, c.ok) << c.id << ": " << result.error;
    EXPECT_EQ(result.id, c.id);
    EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
  }
  // Reading the same message a second time gives the outcome in its parsed form, with the JSON
  // value and the type name as separate fields.
  const auto result = pelk_hostkit::ReadAwaitResult(kCases[0].message);
  EXPECT_EQ(result.outcome.value, Value(Value::Array{1, "x"}));
  EXPECT_EQ(result.outcome.type, "array");
}

// A region of the stand-in's own kind cannot lie about its size; these
// stand for what a faulty or hostile renderer may put in one.
class TestRegion : public CefSharedMemoryRegion {
 public:
  explicit TestRegion(std::string bytes) : bytes_(std::move(bytes)) {}
  // Valid even with no bytes at all, so the reader has to find a region that is too short from
  // Size alone.
  bool IsValid() override { return true; }
  size_t Size() override { return bytes_.size(); }
  // Points at the region's own bytes, so the address holds for as long as the region lives.
  void* Memory() override { return bytes_.data(); }

 private:
  std::string bytes_;
  IMPLEMENT_REFCOUNTING(TestRegion);
};

// A result message in shared form whose region content the test chooses byte by byte. The region
// is made once and kept, so repeated calls of GetSharedMemoryRegion return the same memory.
class RegionMessage : public CefProcessMessage {
 public:
  explicit RegionMessage(std::string bytes)
      : region_(new TestRegion(std::move(bytes))) {}
  bool IsValid() override { return true; }
  bool IsReadOnly() override { return true; }
  CefRefPtr<CefProcessMessage> Copy() override { return nullptr; }
  CefString GetName() override { return pelk_wire::kAwaitResultMessageName; }
  // There is no list beside a region, so a reader that went to the arguments without looking for
  // the region first would get a null pointer.
  CefRefPtr<CefListValue> GetArgumentList() override { return nullptr; }
  CefRefPtr<CefSharedMemoryRegion> GetSharedMemoryRegion() override {
    return region_;
  }

 private:
  CefRefPtr<CefSharedMemoryRegion> region_;
  IMPLEMENT_REFCOUNTING(RegionMessage);
};

// Writes both lengths with the lowest byte first, whatever the byte order of the machine. An id
// length of 3 becomes 03 00 00 00, and a JSON length of 31 becomes 1F and seven zero bytes, 12
// bytes in total. The lengths are written as given, so a header can claim more than what follows
// it.
std::string Header(uint32_t id_length, uint64_t json_length) {
  std::string header(pelk_wire::kAwaitRegionHeaderSize, '\0');
  for (int i = 0; i < 4; ++i)
    header[pelk_wire::kAwaitRegionIdLengthOffset + i] =
        static_cast<char>(id_length >> (8 * i));
  for (int i = 0; i < 8; ++i)
    header[pelk_wire::kAwaitRegionJsonLengthOffset + i] =
        static_cast<char>(json_length >> (8 * i));
  return header;
}

TEST(CefAwaitMessageTest, SharedFormAndItsBounds) {
  // These are 31 bytes, the number that the error of the "r-3" row repeats. That region has 12 + 3
  // + 30 = 45 bytes where its header asks for 46.
  const std::string kJson = R"({"value":"big","type":"string"})";
  // Added in 64 bits, 12 + 3 + kMax wraps to 14, which a region of 46 bytes would seem to satisfy.
  // In the same way 12 + 4294967295 wraps to 11 in 32 bits. Each length therefore has to be
  // checked against the bytes that are left, not through a plain sum.
  const uint64_t kMax = std::numeric_limits<uint64_t>::max();
  const struct {
    std::string region;
    bool ok;
    const char* id;
    const char* error;
  } kCases[] = {
      {Header(3, kJson.size()) + "r-1" + kJson, true, "r-1", ""},
      // The region may be larger than what it holds.
      {Header(3, kJson.size()) + "r-2" + kJson + std::string(100, 'x'), true,
       "r-2", ""},
      {Header(0, kJson.size()) + kJson, true, "", ""},
      // One byte short, at each part.
      {Header(3, kJson.size()) + "r-3" + kJson.substr(1), false, "",
       "is shorter than the 12 + 3 + 31 its header gives"},
      {Header(3, 0) + "r-", false, "", "shorter than the 12 + 3 + 0"},
      {Header(0, 0).substr(1), false, "", "shorter than its header of 12"},
      {"", false, "", "the region of 0 bytes is shorter than its header"},
      // Lengths whose sum would wrap.
      {Header(3, kMax) + "r-4" + kJson, false, "", "12 + 3 + 18446744073709551615"},
      {Header(0xFFFFFFFF, 8) + "r-5" + kJson, false, "", "12 + 4294967295 + 8"},
      // Holds together, but the text is no outcome: the id is still known.
      {Header(3, 4) + "r-6" + "null", false, "r-6", "not a JSON object"},
  };
  for (const auto& c : kCases) {
    CefRefPtr<CefProcessMessage> message = new RegionMessage(c.region);
    const pelk_hostkit::AwaitResult result =
        pelk_hostkit::ReadAwaitResult(message);
    EXPECT_EQ(result.ok, c.ok) << c.id << ": " << result.error;
    // When the lengths do not fit, the id stays empty even if its bytes are present, as with
    // "r-3". Once they fit, the id is reported even if the JSON is then refused, as with "r-6".
    EXPECT_EQ(result.id, c.id) << result.error;
    EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
    if (c.ok) {
      EXPECT_EQ(result.outcome.value, Value("big"));
    }
  }

  // The text is read in place: the view points into the region.
  CefRefPtr<CefProcessMessage> message =
      new RegionMessage(Header(3, kJson.size()) + "r-7" + kJson);
  const pelk_hostkit::AwaitResultText text =
      pelk_hostkit::ReadAwaitResultText(message);
  ASSERT_TRUE(text.ok) << text.error;
  EXPECT_EQ(text.json(), kJson);
  // Equal text would also pass with a copy, so the address is compared: the JSON starts 12 + 3 =
  // 15 bytes into the region, after the header and the id.
  EXPECT_EQ(text.json().data(),
            static_cast<const char*>(
                message->GetSharedMemoryRegion()->Memory()) +
                pelk_wire::kAwaitRegionHeaderSize + 3);
}

// The same through CEF's own builder, as the renderer sends it.
TEST(CefAwaitMessageTest, SharedFormFromTheBuilder) {
  const std::string kJson = R"({"value":[true],"type":"array"})";
  const std::string bytes = Header(4, kJson.size()) + "r-10" + kJson;
  // The region is asked for with 64 bytes more than the message fills, so the reader has to take
  // the end of the JSON from the header and not from the region's size.
  CefRefPtr<CefSharedProcessMessageBuilder> builder =
      CefSharedProcessMessageBuilder::Create(
          pelk_wire::kAwaitResultMessageName, bytes.size() + 64);
  ASSERT_TRUE(builder && builder->IsValid());
  // The bytes have to be in place before Build, which turns the builder's memory into the message.
  std::memcpy(builder->Memory(), bytes.data(), bytes.size());
  CefRefPtr<CefProcessMessage> message = builder->Build();
  ASSERT_TRUE(message);
  const pelk_hostkit::AwaitResult result = pelk_hostkit::ReadAwaitResult(message);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.id, "r-10");
  EXPECT_EQ(result.outcome.value, Value(Value::Array{true}));
}

// One member for each kind of value, with an empty array, an empty object and an object inside an
// array. 0.25 has an exact binary form, so it can be compared for equality after the trip.
Value Sample() {
  return Value(Value::Object{
      {"n", Value()},
      {"b", true},
      {"i", -7},
      {"d", 0.25},
      {"s", "caf\xC3\xA9"},
      {"a", Value(Value::Array{1, Value(Value::Array{}), Value(Value::Object{}),
                              Value(Value::Object{{"k", "v"}})})},
  });
}

// Declared ahead because the nested test below uses it before its definition.
Value Sorted(Value value);

TEST(CefStructuredValuesTest, FlatEntriesBothWays) {
  // The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int, and the
  // minus sign would be applied after the literal has got a wider type.
  const std::vector<Value> kValues = {Value(), true, 0, -2147483647 - 1,
                                      2147483647, 0.5, 1e300, "", "x\xC3\xA9"};
  CefRefPtr<CefListValue> list = CefListValue::Create();
  for (size_t i = 0; i < kValues.size(); ++i)
    ASSERT_TRUE(pelk_hostkit::WriteStructuredValue(list, i, kValues[i])) << i;
  list->SetBinary(kValues.size(), CefBinaryValue::Create("ab", 2));
  // The stand-in keeps no binary values: the entry is null either way.
  list->SetSize(kValues.size() + 1);
  std::vector<Value> read;
  std::string error;
  ASSERT_TRUE(pelk_hostkit::ReadStructuredValues(list, 0, &read, &error))
      << error;
  std::vector<Value> expected = kValues;
  expected.push_back(Value());  // binary reads as null
  EXPECT_EQ(read, expected);
  // Starting at 7 leaves the entries 7, 8 and 9 of the ten. The size of 3 also shows that the
  // reader replaces what the vector held from the call before and does not append to it.
  ASSERT_TRUE(pelk_hostkit::ReadStructuredValues(list, 7, &read, &error));
  EXPECT_EQ(read.size(), 3u);
  EXPECT_FALSE(pelk_hostkit::WriteStructuredValue(nullptr, 0, Value()));

  // Non-finite doubles go as null, in lists and dictionaries alike.
  const double kInf = std::numeric_limits<double>::infinity();
  // NaN is not equal to itself, so the comparison below can succeed only because null takes its
  // place. The flat message values differ here: there an infinity stays a double and reads as 0.
  const Value odd(Value::Array{
      std::numeric_limits<double>::quiet_NaN(), -kInf,
      Value(Value::Object{{"i", kInf}, {"n", std::nan("")}})});
  CefRefPtr<CefListValue> odd_list = CefListValue::Create();
  ASSERT_TRUE(pelk_hostkit::WriteStructuredValue(odd_list, 0, odd));
  ASSERT_TRUE(pelk_hostkit::ReadStructuredValues(odd_list, 0, &read, &error));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0], Value(Value::Array{Value(), Value(),
                                        Value(Value::Object{{"i", Value()},
                                                            {"n", Value()}})}));
}

TEST(CefStructuredValuesTest, NestedEntriesBothWays) {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  ASSERT_TRUE(pelk_hostkit::WriteStructuredValue(list, 0, Sample()));
  ASSERT_TRUE(pelk_hostkit::WriteStructuredValue(list, 1, Sample()["a"]));
  std::vector<Value> read;
  std::string error;
  ASSERT_TRUE(pelk_hostkit::ReadStructuredValues(list, 0, &read, &error))
      << error;
  ASSERT_EQ(read.size(), 2u);
  // A dictionary's keys come in GetKeys' order, which may not be ours.
  EXPECT_EQ(Sorted(read[0]), Sorted(Sample()));
  // Compared without sorting: arrays keep their order, and the one object in this array that has
  // members has a single key.
  EXPECT_EQ(read[1], Sample()["a"]);
}

// Puts the keys of each object in order, at every depth, so that two values can be compared
// whatever order their keys came in. Array entries are descended into but keep their places, since
// their order is part of the value. The argument is taken by value, so the caller's own value is
// not reordered.
Value Sorted(Value value) {
  if (Value::Array* a = value.mutable_array()) {
    for (Value& entry : *a) entry = Sorted(std::move(entry));
  } else if (Value::Object* o = value.mutable_object()) {
    for (Value::Member& m : *o) m.second = Sorted(std::move(m.second));
    std::sort(o->begin(), o->end(),
              [](const Value::Member& x, const Value::Member& y) {
                return x.first < y.first;
              });
  }
  return value;
}

// Makes a chain of nested lists around the int 1: DeepList(1) is [1] and DeepList(3) is [[[1]]].
// The loop starts at 1 because the innermost list already counts as a level.
CefRefPtr<CefListValue> DeepList(size_t levels) {
  CefRefPtr<CefListValue> inner = CefListValue::Create();
  inner->SetInt(0, 1);
  for (size_t i = 1; i < levels; ++i) {
    CefRefPtr<CefListValue> outer = CefListValue::Create();
    outer->SetList(0, inner);
    inner = outer;
  }
  return inner;
}

// Entry 0 is the id and what follows it are the arguments, so four entries give three arguments.
// The null at the end is kept as an argument of its own and not trimmed.
TEST(CefAsyncCallTest, ReadsCalls) {
  CefRefPtr<CefProcessMessage> call = ListResult(
      pelk_wire::kAsyncCallMessageName, {12, "first", 2.5, Value()});
  pelk_hostkit::AsyncCallDecode decode = pelk_hostkit::ReadAsyncCall(call);
  ASSERT_TRUE(decode.ok) << decode.error;
  EXPECT_EQ(decode.call.id, 12);
  EXPECT_EQ(decode.call.arguments,
            (std::vector<Value>{"first", 2.5, Value()}));

  const struct {
    CefRefPtr<CefProcessMessage> message;
    const char* error;
  } kRefused[] = {
      {ListResult(pelk_wire::kAsyncCallMessageName, {}), "the call has no id"},
      {ListResult(pelk_wire::kAsyncCallMessageName, {"12"}),
       "call id is a string, not an int"},
      {ListResult(pelk_wire::kAsyncCallMessageName, {0}),
       "call id 0 is not above 0"},
      {ListResult(pelk_wire::kAsyncReplyMessageName, {1, true, 1}),
       "not an \"executeInPelkAsync\" message"},
  };
  for (const auto& c : kRefused) {
    // The same decode object is assigned again for each row, so ok and error come from the current
    // message. The errors are compared whole here, not searched for a part.
    decode = pelk_hostkit::ReadAsyncCall(c.message);
    EXPECT_FALSE(decode.ok);
    EXPECT_EQ(decode.error, c.error);
  }
}

TEST(CefAsyncCallTest, ReadsNestedArgumentsUpToTheDepthLimit) {
  CefRefPtr<CefProcessMessage> call =
      ListResult(pelk_wire::kAsyncCallMessageName, {3, Sample()});
  pelk_hostkit::AsyncCallDecode decode = pelk_hostkit::ReadAsyncCall(call);
  ASSERT_TRUE(decode.ok) << decode.error;
  ASSERT_EQ(decode.call.arguments.size(), 1u);
  EXPECT_EQ(Sorted(decode.call.arguments[0]), Sorted(Sample()));

  // An argument whose deepest list is at the limit reads; one level more
  // is refused rather than read.
  constexpr size_t kLimit = pelk_hostkit::kMaxAsyncCallDepth;
  // The outermost list does not add to the depth: kLimit + 1 nested lists measure as kLimit and
  // still fit, while kLimit + 2 are one too many.
  for (size_t levels : {kLimit + 1, kLimit + 2}) {
    CefRefPtr<CefProcessMessage> deep =
        CefProcessMessage::Create(pelk_wire::kAsyncCallMessageName);
    // The id takes entry 0, so the deep list is at entry 1, which is the index that the error
    // names.
    deep->GetArgumentList()->SetInt(0, 4);
    deep->GetArgumentList()->SetList(1, DeepList(levels));
    decode = pelk_hostkit::ReadAsyncCall(deep);
    const bool fits = levels == kLimit + 1;
    EXPECT_EQ(decode.ok, fits) << levels << ": " << decode.error;
    // The argument is looked at only after a successful decode, since a refused call need not have
    // one.
    if (fits) {
      EXPECT_EQ(pelk_hostkit::ValueDepth(decode.call.arguments[0]), kLimit);
    } else {
      EXPECT_EQ(decode.error, "entry 1 nests deeper than the limit of " +
                                  std::to_string(kLimit));
    }
  }
}

TEST(CefAsyncCallTest, Replies) {
  std::string error;
  CefRefPtr<CefProcessMessage> reply =
      pelk_hostkit::CreateAsyncReplyMessage(9, Value("done"), &error);
  ASSERT_TRUE(reply) << error;
  EXPECT_EQ(reply->GetName().ToString(), pelk_wire::kAsyncReplyMessageName);
  CefRefPtr<CefListValue> args = reply->GetArgumentList();
  ASSERT_EQ(args->GetSize(), 3u);
  EXPECT_EQ(args->GetInt(pelk_wire::kAsyncReplyIdIndex), 9);
  EXPECT_TRUE(args->GetBool(pelk_wire::kAsyncReplyFulfilledIndex));
  EXPECT_EQ(args->GetString(pelk_wire::kAsyncReplyValueIndex).ToString(),
            "done");

  reply = pelk_hostkit::CreateAsyncRejectMessage(10, "no such item", &error);
  ASSERT_TRUE(reply) << error;
  args = reply->GetArgumentList();
  // GetBool also returns false for an entry that is missing or of another type, so the type is
  // checked first to show that a real false was written.
  EXPECT_EQ(args->GetType(pelk_wire::kAsyncReplyFulfilledIndex), VTYPE_BOOL);
  EXPECT_FALSE(args->GetBool(pelk_wire::kAsyncReplyFulfilledIndex));
  EXPECT_EQ(args->GetString(pelk_wire::kAsyncReplyValueIndex).ToString(),
            "no such item");

  // What the renderer could not take makes no message.
  EXPECT_FALSE(pelk_hostkit::CreateAsyncRejectMessage(
      11, std::string(pelk_wire::kMessageSizeLimit, 'x'), &error));
  EXPECT_NE(error.find("reaches Chromium's limit"), std::string::npos) << error;
  Value deep;
  // Starting from null, this wraps kMaxAsyncCallDepth + 2 arrays around it, the same nesting that
  // is the first to be refused when a call is read. Replies and calls thus keep one limit.
  for (size_t i = 0; i < pelk_hostkit::kMaxAsyncCallDepth + 2; ++i)
    deep = Value(Value::Array{std::move(deep)});
  EXPECT_FALSE(pelk_hostkit::CreateAsyncReplyMessage(12, deep, &error));
  EXPECT_NE(error.find("deeper than the limit of " +
                       std::to_string(pelk_hostkit::kMaxAsyncCallDepth)),
            std::string::npos)
      << error;
}

TEST(CefAsyncCallTest, NestedReplies) {
  std::string error;
  CefRefPtr<CefProcessMessage> reply =
      pelk_hostkit::CreateAsyncReplyMessage(13, Sample(), &error);
  ASSERT_TRUE(reply) << error;
  std::vector<Value> read;
  // Reading starts at the index of the value, so the id and the fulfilled flag are skipped. A
  // single value read back shows that the object went out as one nested entry, with nothing after
  // it.
  ASSERT_TRUE(pelk_hostkit::ReadStructuredValues(
      reply->GetArgumentList(), pelk_wire::kAsyncReplyValueIndex, &read,
      &error));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(Sorted(read[0]), Sorted(Sample()));
}

}  // namespace
