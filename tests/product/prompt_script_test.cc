#include "bridge/prompt_script.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/product/fake_cef.h"
#include "tests/product/whole_buffers.h"

namespace pelk {

namespace {

// What the script must be: the pure functions composed the plain way. A
// record of up to 7,659 bytes fits in the dialog's message (10,240 units);
// a larger one goes as the default text.
std::u16string Expected(const CefV8ValueList& arguments) {
  const std::optional<std::vector<uint8_t>> record = RecordBytes(arguments);
  EXPECT_TRUE(record.has_value());
  const std::string data = Base64Text(record->data(), record->size());
  const std::string text =
      record->size() <= 7659
          ? "prompt('type=executeInPelkSync;data=" + data + "')"
          : "prompt('type=executeInPelkSync;data=@default','" + data + "')";
  return std::u16string(text.begin(), text.end());
}

std::u16string Built(const CefV8ValueList& arguments) {
  PromptScript script;
  EXPECT_EQ(script.Build(arguments, 20), PromptScript::Outcome::kBuilt);
  EXPECT_EQ(script.Text().length(), script.length());
  return std::u16string(script.data(), script.length());
}

std::u16string RandomText(std::mt19937& random, size_t length) {
  std::u16string text(length, u'a');
  for (char16_t& unit : text) {
    switch (random() % 6) {
      case 0:
        unit = static_cast<char16_t>(random() % 0x80);
        break;
      case 1:
        unit = static_cast<char16_t>(0x80 + random() % 0x780);
        break;
      case 2:
        unit = static_cast<char16_t>(0xD800 + random() % 0x800);
        break;
      case 3:
        unit = static_cast<char16_t>(random() % 0x10000);
        break;
      default:
        unit = static_cast<char16_t>('A' + random() % 26);
        break;
    }
  }
  return text;
}

// The script is written in pieces (header, small values, each string's
// text) whose Base64 groups straddle them; any length of piece must give
// the same text as encoding the whole record at once.
TEST(PromptScriptTest, MatchesTheRecordEncodedAtOnce) {
  std::mt19937 random(2024);
  for (int round = 0; round < 400; ++round) {
    CefV8ValueList arguments;
    const int count = static_cast<int>(random() % 7);
    for (int i = 0; i < count; ++i) {
      switch (random() % 6) {
        case 0:
          arguments.push_back(FakeV8Value::Bool(random() % 2 == 0));
          break;
        case 1:
          arguments.push_back(
              FakeV8Value::Number(static_cast<int32_t>(random())));
          break;
        case 2:
          arguments.push_back(FakeV8Value::Number(random() / 7.0));
          break;
        case 3:
          arguments.push_back(FakeV8Value::Null());
          break;
        default: {
          // Now and then long enough for the vector loops.
          const size_t length =
              random() % 4 == 0 ? random() % 3000 : random() % 40;
          arguments.push_back(FakeV8Value::String(RandomText(random, length)));
        }
      }
    }
    SCOPED_TRACE(round);
    ASSERT_EQ(Built(arguments), Expected(arguments));
  }
}

// The boundary between the forms: the first form is today's script, byte
// for byte, up to the last record that fits in the message.
TEST(PromptScriptTest, TheFormChangesAfter7659Bytes) {
  for (size_t record : {size_t{7658}, size_t{7659}, size_t{7660}, size_t{7661}}) {
    SCOPED_TRACE(record);
    const CefV8ValueList arguments = {
        FakeV8Value::String(std::u16string(record - 13, u'x'))};
    const std::u16string script = Built(arguments);
    EXPECT_EQ(script, Expected(arguments));
    const std::u16string lead = record <= 7659
                                    ? u"prompt('type=executeInPelkSync;data="
                                    : u"prompt('type=executeInPelkSync;data=@default','";
    EXPECT_EQ(script.compare(0, lead.size(), lead), 0);
  }
}

TEST(PromptScriptTest, OneLargeString) {
  std::mt19937 random(7);
  const CefV8ValueList arguments = {
      FakeV8Value::String(RandomText(random, 300000)), FakeV8Value::Number(7)};
  EXPECT_EQ(Built(arguments), Expected(arguments));
}

}  // namespace

}  // namespace pelk
