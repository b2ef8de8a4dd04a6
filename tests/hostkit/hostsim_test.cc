// hostsim as a command: bad input, failing runs, and whole runs against the
// stand-in's test application in real processes.
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cefsim/channel/channel_protocol.h"
#include "tools/hostsim/async_rules.h"
#include "tools/hostsim/await_result.h"
#include "tools/hostsim/event_fields.h"
#include "tools/hostsim/json_writer.h"
#include "tools/hostsim/sha256.h"
#include "tools/hostsim/wire_json.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// What one run of hostsim left behind, filled in by Run. A normal end gives its exit status, a
// signal N gives 128 + N, and -1 stays when neither could be told. The lines are copies, so a
// Result stays valid after a later Run has overwritten the files they came from.
struct Result {
  int code = -1;
  std::vector<std::string> out;  // transcript lines
  std::vector<std::string> err;
};

// Splits at newlines and drops them. An empty file, or one that cannot be opened, gives an empty
// vector, and a last line without a newline still counts. The tests that demand exactly one line
// of error output rely on this count.
std::vector<std::string> Lines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Gives each test a directory of its own, in which Write puts the scenarios and Run puts the
// captured output. A test drives hostsim through the shell as a user would, then reads the
// transcript back with Events and Named.
class HostsimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side apart, and the test's name keeps
    // tests within one process apart. Without both, two runs could overwrite each other's "out"
    // and "err" files.
    dir_ = fs::temp_directory_path() /
           ("hostsim_test_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Replaces a file of the same name, so loops can reuse one name for case after case. The path it
  // returns is absolute as long as the temporary directory's is, which lets hostsim find the file
  // from any working directory.
  fs::path Write(const std::string& name, const std::string& text) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file. hostsim, started later by another call, therefore sees the whole text.
    std::ofstream(dir_ / name) << text;
    return dir_ / name;
  }

  // Runs hostsim to its end and collects what it wrote. The arguments reach the shell as they
  // stand, so callers put paths in single quotes themselves; a path that contains a single quote
  // would break the command.
  Result Run(const std::string& arguments) {
    const std::string command = std::string("'") + HOSTSIM + "' " + arguments +
                                " >'" + (dir_ / "out").string() + "' 2>'" +
                                (dir_ / "err").string() + "'";
    // Blocks until the shell has finished, so both output files are complete when Lines reads
    // them. The value is a wait status, not an exit code, and has to be taken apart with the W
    // macros below.
    const int status = std::system(command.c_str());
    Result result;
    // A hostsim that a signal ended reads 128 + N, from the shell or not.
    result.code = WIFEXITED(status)     ? WEXITSTATUS(status)
                  : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                        : -1;
    result.out = Lines(dir_ / "out");
    result.err = Lines(dir_ / "err");
    return result;
  }

  // Runs a scenario against the test application. Tests of the product's own renderer call Run
  // with PRODUCT instead. The options go before the scenario's path and, like those of Run, are
  // split by the shell.
  Result RunScenario(const std::string& scenario,
                     const std::string& options = "") {
    // The scenario lies in the test's directory, so a script file that it names without a path,
    // such as child.js in a later test, can be written next to it.
    const fs::path path = Write("scenario.json", scenario);
    return Run(std::string("--subprocess '") + TESTAPP + "' " + options + " '" +
               path.string() + "'");
  }

  fs::path dir_;
};

// Events of a transcript as JSON; a line that nlohmann cannot hold (a lone
// surrogate escape) stays null.
std::vector<json> Events(const Result& result) {
  // With exceptions off, a line that does not parse becomes a discarded value instead of ending
  // the test. Entry i thus still belongs to line i of the transcript, but code that looks into an
  // entry by field name has to check is_object() first, as Named does.
  std::vector<json> events;
  for (const std::string& line : result.out)
    events.push_back(json::parse(line, nullptr, /*allow_exceptions=*/false));
  return events;
}

// Picks the events of one kind and keeps their order, so that tests can index them as first,
// second and so on. The is_object() test has to come first, because value() throws on anything but
// an object.
std::vector<json> Named(const std::vector<json>& events, const char* name) {
  std::vector<json> out;
  for (const json& e : events)
    if (e.is_object() && e.value("event", "") == name) out.push_back(e);
  return out;
}

// Each refused scenario must give exit code 2, a single line on standard error that contains the
// expected words, and no transcript at all. A second table does the same for the command line's
// own options.
TEST_F(HostsimTest, BadInputGivesOneLineAndExitCode2) {
  // The expected text is a fragment, not the whole line, so the path and other details around it
  // may vary. Where a row spells out the field's path and its range, as in "steps[0].wait.ms: -1
  // is out of range", that wording is part of what hostsim promises.
  const struct {
    const char* what;
    const char* scenario;  // null: the file does not exist
    const char* in_error;
  } kCases[] = {
      {"missing file", nullptr, "cannot read scenario"},
      {"malformed JSON", "{\"frames\": [", "malformed JSON"},
      {"not an object", "[1]", "expected an object"},
      {"unknown frame",
       R"({"frames":[{"name":"main"}],"steps":[{"message":{"frame":"nope","name":"x"}}]})",
       "unknown frame \"nope\""},
      {"missing parent",
       R"({"frames":[{"name":"main"},{"name":"c","parent":"ghost"}]})",
       "parent frame \"ghost\""},
      {"child before parent",
       R"({"frames":[{"name":"c","parent":"main"},{"name":"main"}]})",
       "parent frame \"main\""},
      {"frame listed twice",
       R"({"frames":[{"name":"main"},{"name":"main"}]})", "listed twice"},
      {"unknown step", R"({"steps":[{"jump":1}]})", "unknown step \"jump\""},
      {"bad argument kind",
       R"({"frames":[{"name":"main"}],"steps":[{"message":{"frame":"main","name":"x","args":[{"float":1}]}}]})",
       "unknown argument kind"},
      // Every numeric refusal names the field and the range it takes.
      {"int out of range",
       R"({"frames":[{"name":"main"}],"steps":[{"message":{"frame":"main","name":"x","args":[{"int":3000000000}]}}]})",
       "steps[0].message.args[0].int: 3000000000 is out of range: expected "
       "an integer from -2147483648 to 2147483647"},
      {"ack out of range",
       R"({"frames":[{"name":"main"}],"steps":[{"evaluate":{"frame":"main","script":"1","ack":300}}]})",
       "steps[0].evaluate.ack: 300 is out of range: expected an integer from "
       "0 to 255"},
      {"negative wait",
       R"({"steps":[{"wait":{"ms":-1}}]})",
       "steps[0].wait.ms: -1 is out of range: expected an integer from 0 to "
       "3600000"},
      {"fraction where an integer goes",
       R"({"frames":[{"name":"main"}],"steps":[{"evaluate":{"frame":"main","script":"1","timeout_ms":2.5}}]})",
       "steps[0].evaluate.timeout_ms: expected an integer from 1 to 3600000, "
       "not 2.5"},
      {"block size out of range",
       R"({"frames":[{"name":"main"}],"steps":[{"evaluate":{"frame":"main","script":"1","control_block_size":0}}]})",
       "steps[0].evaluate.control_block_size: 0 is out of range: expected an "
       "integer from 1 to 1048576"},
      {"exit code out of range", R"({"steps":[{"exit":-2147483649}]})",
       "steps[0].exit: -2147483649 is out of range"},
      {"exit not last", R"({"steps":[{"exit":1},{"wait":{"ms":1}}]})",
       "must be the last step"},
      {"bad prompt mode", R"({"prompt":"shout"})", "prompt"},
      {"missing script file",
       R"({"frames":[{"name":"main","script_file":"absent.js"}]})",
       "absent.js"},
      {"misspelt field", R"({"frame":[]})", "unknown field \"frame\""},
      {"frames without a browser",
       R"({"process_type":"gpu-process","frames":[{"name":"main"}]})",
       "has no browser"},
      {"evaluate without frames",
       R"({"process_type":"utility","steps":[{"evaluate":{"frame":"main","script":"1"}}]})",
       "only a renderer has frames"},
      {"ack of StateReady",
       R"({"frames":[{"name":"main"}],"steps":[{"evaluate":{"frame":"main","script":"1","ack":2}}]})",
       "StateReady itself"},
      {"size of a block hostsim does not make",
       R"({"frames":[{"name":"main"}],"steps":[{"evaluate":{"frame":"main","script":"1","control_block":"x","control_block_size":8}}]})",
       "cannot apply"},
      {"misspelt event kind",
       R"({"steps":[{"wait":{"ms":1},"expect":[{"event":"prompts"}]}]})",
       "no event is called \"prompts\""},
      // A misspelt field of a pattern is refused when the scenario loads,
      // named with the event kind and the step.
      {"misspelt pattern field",
       R"({"frames":[{"name":"main"}],"steps":[{"wait":{"ms":1}},{"evaluate":{"frame":"main","script":"1 + 1"},"expect":[{"event":"evaluate","resutl":"2"}]}]})",
       "steps[1].expect[0]: unknown field \"resutl\" in a pattern of step 2 "
       "for an \"evaluate\" event (it has event, step, time_ms, frame, "},
      {"field of another kind of event",
       R"({"expect":[{"event":"exit","result":"2"}]})",
       "expect[0]: unknown field \"result\" in a pattern of the final "
       "expectations for an \"exit\" event"},
      {"field of no event, in a none pattern",
       R"({"steps":[{"wait":{"ms":1},"expect":[{"none":{"outcome":"timeout","stepp":1}}]}]})",
       "steps[0].expect[0].none: unknown field \"stepp\" in a pattern of "
       "step 1: no event has it"},
      {"none beside a pattern", R"({"expect":[{"none":{},"event":"exit"}]})",
       "stands alone"},
      {"rule without an answer",
       R"({"prompt_rules":[{"match":{"text":"q"}}]})", "exactly one of"},
      {"rule for a child's sync calls under a local main frame",
       R"({"frames":[{"name":"main"},{"name":"c","parent":"main"}],"prompt_rules":[{"match":{"frame":"c","values_prefix":[]},"cancel":true}]})",
       "never sees a synchronous call"},
      {"rule matching on an unknown field",
       R"({"prompt_rules":[{"match":{"title":"q"},"cancel":true}]})",
       "unknown field \"title\""},
      {"await in an unknown frame",
       R"({"frames":[{"name":"main"}],"steps":[{"await":{"frame":"x","script":"1"}}]})",
       "unknown frame \"x\""},
      {"await without a script",
       R"({"frames":[{"name":"main"}],"steps":[{"await":{"frame":"main"}}]})",
       "missing \"script\""},
      {"two awaits with one id",
       R"({"frames":[{"name":"main"}],"steps":[{"await":{"frame":"main","script":"1","id":"a"}},{"await":{"frame":"main","script":"2","id":"a"}}]})",
       "another await step's"},
      {"a given id that a generated one takes",
       R"({"frames":[{"name":"main"}],"steps":[{"await":{"frame":"main","script":"1","id":"await-2"}},{"await":{"frame":"main","script":"2"}}]})",
       "another await step's"},
      {"await for another process type",
       R"({"process_type":"gpu-process","steps":[{"await":{"frame":"main","script":"1"}}]})",
       "only a renderer has frames"},
      {"await wait not a flag",
       R"({"frames":[{"name":"main"}],"steps":[{"await":{"frame":"main","script":"1","wait":1}}]})",
       "steps[0].await.wait: expected true or false"},
      {"await time-out out of range",
       R"({"frames":[{"name":"main"}],"steps":[{"await":{"frame":"main","script":"1","timeout_ms":0}}]})",
       "steps[0].await.timeout_ms: 0 is out of range"},
      {"async rule with two answers",
       R"({"async_rules":[{"answer":1,"reject":"no"}]})", "exactly one of"},
      {"async rule with none",
       R"({"async_rules":[{"match":{}}]})", "exactly one of"},
      {"a delay on a call never answered",
       R"({"async_rules":[{"never":true,"delay_ms":5}]})", "has no delay"},
      {"async delay out of range",
       R"({"async":{"answer":1,"delay_ms":-1}})",
       "async.delay_ms: -1 is out of range"},
      {"async rule matching on an unknown field",
       R"({"async_rules":[{"match":{"argz":[]},"echo":true}]})",
       "unknown field \"argz\""},
      {"async rule for an unknown frame",
       R"({"frames":[{"name":"main"}],"async_rules":[{"match":{"frame":"zz"},"echo":true}]})",
       "async_rules[0].match.frame: unknown frame \"zz\""},
      {"async args not a list",
       R"({"async_rules":[{"match":{"args":"a"},"echo":true}]})",
       "expected a list of argument patterns"},
      {"a default async answer of another word",
       R"({"async":"cancel"})", "expected \"echo\""},
      {"async calls for another process type",
       R"({"process_type":"gpu-process","async_calls":true})",
       "only a renderer has async calls"},
      {"a pattern field that an await event never has",
       R"({"expect":[{"event":"await","result":1}]})",
       "unknown field \"result\""},
      {"a pattern field that an async reply never has",
       R"({"expect":[{"event":"async_reply","args":[]}]})",
       "unknown field \"args\""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // Only the row without a scenario text takes the path of a file that was not written; the
    // others overwrite bad.json.
    const fs::path path = c.scenario ? Write("bad.json", c.scenario)
                                     : dir_ / "absent.json";
    // No --subprocess is given here. The expected words all concern the scenario, so the refusal
    // has to come from reading it and not from a failed start.
    const Result result = Run(std::string("'").append(path.string()).append("'"));
    EXPECT_EQ(result.code, 2);
    // Fatal, since the next check reads err[0]. It also catches a refusal that is reported twice
    // or spread over several lines.
    ASSERT_EQ(result.err.size(), 1u);
    EXPECT_NE(result.err[0].find(c.in_error), std::string::npos)
        << result.err[0];
    // The reader's own wording stays inside hostsim.
    EXPECT_EQ(result.err[0].find("json.exception"), std::string::npos)
        << result.err[0];
    // Not even a "started" event may be printed: a scenario is checked as a whole before anything
    // runs.
    EXPECT_TRUE(result.out.empty());
    // For the row with the absent file this removes nothing, and fs::remove reports that by
    // returning false rather than by throwing.
    fs::remove(path);
  }
  // Faults in the options. The test writes no x.json, a.json or b.json, yet the expected words
  // speak of the options, so those are judged before a scenario is opened. Two rows sit beyond a
  // bound: 100000 seconds against 86400, and 1000000000000 bytes against 999999999999, the latter
  // over by exactly one and also given in the form with an equals sign.
  const struct {
    const char* arguments;
    const char* in_error;
  } kOptions[] = {
      {"", "no scenario"},
      {"--bogus x.json", "unknown option --bogus"},
      {"--timeout", "--timeout needs a value"},
      {"--timeout 0 x.json", "above 0 and at most 86400 (one day), not '0'"},
      {"--timeout 100000 x.json", "at most 86400 (one day), not '100000'"},
      {"--timeout abc x.json", "--timeout needs a number of seconds"},
      {"--max-string -1 x.json",
       "--max-string needs a whole number of bytes from 0 (no bound) to "
       "999999999999, not '-1'"},
      {"--max-string=1000000000000 x.json", "not '1000000000000'"},
      {"a.json b.json", "more than one scenario"},
  };
  for (const auto& c : kOptions) {
    SCOPED_TRACE(c.arguments);
    const Result result = Run(c.arguments);
    EXPECT_EQ(result.code, 2);
    ASSERT_EQ(result.err.size(), 1u);
    EXPECT_NE(result.err[0].find(c.in_error), std::string::npos)
        << result.err[0];
  }
}

// Here the scenario is good and the sub-process is not, which gives exit code 1 rather than 2. The
// three cases fail at different moments: the program cannot be started, it starts and ends at
// once, or it runs on without answering.
TEST_F(HostsimTest, FailingRunsGiveOneLineAndExitCode1) {
  // With exec the shell turns into sleep instead of starting it as a child. The process that
  // hostsim ends on its time-out is then the sleeper itself, and nothing is left running. Five
  // seconds is ten times the time-out of 0.5 used below.
  const fs::path sleeper = Write("sleeper.sh", "#!/bin/sh\nexec sleep 5\n");
  // A file written through ofstream has no execute permission. Without this line the third case
  // would fail to start and would no longer test a process that never answers.
  fs::permissions(sleeper, fs::perms::owner_all);
  // As small as a valid scenario can usefully be, so that a failure can be blamed on the
  // sub-process alone.
  const fs::path scenario = Write("s.json", R"({"steps":[{"wait":{"ms":1}}]})");
  const struct {
    const char* what;
    std::string subprocess;
  } kCases[] = {
      {"no such executable", (dir_ / "absent").string()},
      {"ends at once", "/bin/true"},
      {"never answers", sleeper.string()},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const Result result = Run("--timeout 0.5 --subprocess '" + c.subprocess +
                              "' '" + scenario.string() + "'");
    EXPECT_EQ(result.code, 1);
    ASSERT_EQ(result.err.size(), 1u);
    const std::string& line = result.err[0];
    // The first and the last place of the phrase are the same when it occurs once, and also when
    // it does not occur, since both calls then return npos. What fails is a line that says it
    // twice, as when an error text is wrapped in another with the same opening.
    EXPECT_EQ(line.find("cannot start"), line.rfind("cannot start")) << line;
  }
  // A sub-process that never answers is ended, and the transcript still
  // closes with its exit.
  const Result hung = Run("--timeout 0.5 --subprocess '" + sleeper.string() +
                          "' '" + scenario.string() + "'");
  const std::vector<json> events = Events(hung);
  // Guards the calls of back() below, which an empty vector does not allow.
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back()["event"], "exit");
  EXPECT_EQ(events.back()["killed"], true);
  EXPECT_EQ(events.back()["unexpected"], true);
}

// One run through most of what a scenario can do with the test application: two frames, prompts
// answered by rules and by the fallback list, a message with arguments of several kinds, a new
// document whose script throws, and a chosen exit code. The checks below take the transcript apart
// kind by kind.
TEST_F(HostsimTest, DrivesMainAndChildFramesOfTheTestApp) {
  // The scenario names this file without a directory and finds it because it lies beside
  // scenario.json, not because of the working directory.
  Write("child.js", "probe(prompt('from the child'));");
  // Four prompts arrive. The first record holds four values, so the exact list in rule 0 does not
  // match and the first fallback, "echo", answers. The second does not decode and takes the next
  // fallback. The third holds just ab and 7, so rule 0 echoes it. The child's prompt matches rule
  // 1 by its URL. Rules use up no fallback, so the third one, the cancel, is not reached.
  const Result result = RunScenario(R"json({
    "frames": [
      {"name": "main", "url": "https://app.test/", "script":
        "probe('a\\ud800b', NaN, -Infinity); probe(prompt('type=executeInPelkSync;data=HwAAAAUAAAAAAgAAAGFiAgcAAAABAQMAAAAAAAAEQA==')); probe(prompt('type=executeInPelkSync;data=CAAAAA')); probe(prompt('type=executeInPelkSync;data=@default', 'FAAAAAIAAAAAAgAAAGFiAgcAAAA='))"},
      {"name": "child", "parent": "main", "url": "https://other.test/",
       "script_file": "child.js"}
    ],
    "prompt_rules": [
      {"match": {"origin_url": "https://app.test/",
                 "values": [{"string": "ab"}, {"int": 7}]}, "echo": true},
      {"match": {"origin_url_prefix": "https://other."}, "answer": "by url"}
    ],
    "prompt": ["echo", {"answer": "caf\u00e9"}, {"cancel": true}],
    "steps": [
      {"message": {"frame": "main", "name": "Echo", "args": [
        {"string": "s"}, {"int": -7}, {"double": 2.5}, {"bool": true},
        {"null": null}, {"double": "Infinity"}]}},
      {"load": {"frame": "main", "url": "https://app.test/next",
                "script": "throw new Error('boom')"}},
      {"exit": 7}
    ]
  })json");
  // The first line of standard error is added to the failure message, because it usually says why
  // hostsim gave up. The size check keeps an empty list from being indexed.
  ASSERT_EQ(result.code, 0) << (result.err.empty() ? "" : result.err[0]);
  const std::vector<json> events = Events(result);

  const auto started = Named(events, "started");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_GT(started[0]["pid"].get<int>(), 0);
  const auto& command_line = started[0]["command_line"];
  EXPECT_EQ(command_line[0], "--type=renderer");
  // As CEF does for a host that sets no_sandbox.
  EXPECT_EQ(command_line[1], "--no-sandbox");
  EXPECT_NE(std::find(command_line.begin(), command_line.end(),
                      "--disable-component-update"),
            command_line.end());

  // The lone surrogate as a message's list keeps it (U+FFFD), a non-finite
  // double as 0, as base::Value stores it.
  bool saw_surrogate = false;
  // Searches the raw lines, since the point is how the text is written. The literal is split
  // before the b because b is a hex digit, and the compiler would otherwise read it as part of the
  // escape \xBD. The same line must also be free of NaN and Infinity, which the page passed in
  // that call.
  for (const std::string& line : result.out)
    if (line.find("{\"string\":\"a\xEF\xBF\xBD" "b\"}") != std::string::npos &&
        line.find("\"NaN\"") == std::string::npos &&
        line.find("Infinity") == std::string::npos)
      saw_surrogate = true;
  EXPECT_TRUE(saw_surrogate);

  // A prompt event shows what OnJSDialog gets: the origin URL, the message,
  // the default text when there is one.
  const auto prompts = Named(events, "prompt");
  // Fatal, as the checks below index four entries. The order is that of the prompts themselves:
  // three from the main frame, then the child's.
  ASSERT_EQ(prompts.size(), 4u);
  EXPECT_EQ(prompts[0]["origin_url"], "https://app.test/");
  EXPECT_FALSE(prompts[0].contains("default"));
  // The count is 5 although four values are listed: the null argument is counted but not stored as
  // a value. The length adds up as 8 for the header, 7 for the string ab, 5 for the int, 2 for the
  // bool and 9 for the double, which makes 31.
  EXPECT_EQ(prompts[0]["record"],
            json::parse(R"({"length":31,"count":5,"values":[{"string":"ab"},
              {"int":7},{"bool":true},{"double":2.5}]})"));
  // An echo answers with the decoded values written as JSON text. The page gets a string, so the
  // comparison is with a string and not with parsed JSON.
  EXPECT_EQ(prompts[0]["answer"],
            R"([{"string":"ab"},{"int":7},{"bool":true},{"double":2.5}])");
  // The data "CAAAAA" has six characters, not a multiple of four, and so is no valid Base64. Such
  // a prompt carries an error in place of a record, but it is still answered.
  EXPECT_TRUE(prompts[1].contains("error"));
  EXPECT_FALSE(prompts[1].contains("record"));
  EXPECT_EQ(prompts[1]["answer"], "caf\u00e9");
  EXPECT_EQ(prompts[2]["text"], "type=executeInPelkSync;data=@default");
  EXPECT_EQ(prompts[2]["default"], "FAAAAAIAAAAAAgAAAGFiAgcAAAA=");
  EXPECT_EQ(prompts[2]["record"]["values"],
            json::parse(R"([{"string":"ab"},{"int":7}])"));
  // Rules are numbered from 0 in the order of the scenario. The field is there only when a rule
  // gave the answer.
  EXPECT_EQ(prompts[2]["rule"], 0);
  EXPECT_EQ(prompts[2]["answer"], R"([{"string":"ab"},{"int":7}])");
  EXPECT_EQ(prompts[3]["frame"], "child");
  EXPECT_EQ(prompts[3]["origin_url"], "https://other.test/");
  EXPECT_EQ(prompts[3]["rule"], 1);
  EXPECT_EQ(prompts[3]["answer"], "by url");

  bool echoed = false;
  // The step sent "Echo" and the application answers with "echo", so the name tells the two
  // directions apart. The infinite double of the step comes back as 0.0. If there were several
  // such messages, the last would decide.
  for (const json& m : Named(events, "message"))
    if (m["name"] == "echo")
      echoed = m["args"] == json::parse(R"([{"string":"s"},{"int":-7},
        {"double":2.5},{"bool":true},{"null":null},{"double":0.0}])");
  EXPECT_TRUE(echoed);
  const auto handled = Named(events, "handled");
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0]["name"], "Echo");
  EXPECT_EQ(handled[0]["result"], true);
  const auto uncaught = Named(events, "uncaught");
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_EQ(uncaught[0]["message"], "Uncaught Error: boom");
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back()["event"], "exit");
  EXPECT_EQ(events.back()["code"], 7);
}

TEST_F(HostsimTest, EvaluateWithoutAHandOffEndsOnItsTimeout) {
  // The test application does not answer "EvaluateJavaScript": nothing
  // reaches the block, so the host's wait ends only on its own time-out.
  // A block that hostsim did not create has nothing to watch at all.
  const Result result = RunScenario(R"json({
    "frames": [{"name": "main", "url": "https://app.test/"}],
    "steps": [
      {"evaluate": {"frame": "main", "script": "1 + 1", "timeout_ms": 300}},
      {"evaluate": {"frame": "main", "script": "2", "control_block": "Local\\none"}}
    ]
  })json");
  // The scenario has no expectations, so a time-out does not fail the run; hostsim reports it as
  // an event and still ends with 0.
  ASSERT_EQ(result.code, 0) << (result.err.empty() ? "" : result.err[0]);
  const auto evaluations = Named(Events(result), "evaluate");
  // Both steps give an "evaluate" event, in the order of the steps, even though neither got a
  // result.
  ASSERT_EQ(evaluations.size(), 2u);
  EXPECT_EQ(evaluations[0]["outcome"], "timeout");
  EXPECT_EQ(evaluations[1]["outcome"], "unobserved");
  EXPECT_EQ(evaluations[0]["reached"], false);
  // State 0 is what the block holds while no renderer has touched it. For the second step there is
  // no block to read, so its state is null and not 0; the two must not be confused.
  EXPECT_EQ(evaluations[0]["state"], 0);
  EXPECT_TRUE(evaluations[0]["result"].is_null());
  EXPECT_EQ(evaluations[0]["handled"], false);
  // Both spellings mean one backslash: the raw string passes two on to the JSON reader, which
  // makes one of them, while here the C++ compiler does the same.
  EXPECT_EQ(evaluations[1]["control_block"], "Local\\none");
  EXPECT_TRUE(evaluations[1]["state"].is_null());
  EXPECT_EQ(Events(result).back()["event"], "exit");
  EXPECT_EQ(Events(result).back()["code"], 0);
}

}  // namespace

namespace {

// The host kit's flow against the product's hand-off, through hostsim.
TEST_F(HostsimTest, EvaluatesThroughTheProductsHandOff) {
  // Five evaluations in one page, sharing the variable "seen". The third has a control block of
  // just 16 bytes and the fourth names a block that does not exist, so both end without a result.
  // The last reads "seen" to tell which scripts ran. The short time-out on the third keeps the
  // test from waiting the full default.
  const fs::path path = Write("scenario.json", R"json({
    "frames": [{"name": "main", "url": "https://app.test/", "script": "var seen = 0;"}],
    "steps": [
      {"evaluate": {"frame": "main", "script": "'caf\u00e9!'", "ack": 3}},
      {"evaluate": {"frame": "main", "script": "undefined"}},
      {"evaluate": {"frame": "main", "script": "seen = 1; 2", "control_block_size": 16, "timeout_ms": 300}},
      {"evaluate": {"frame": "main", "script": "seen = 2; 3", "control_block": "Local\\absent-block"}},
      {"evaluate": {"frame": "main", "script": "seen"}}
    ]
  })json");
  // Uses Run, not RunScenario, because the renderer has to be the product's and not the test
  // application.
  const Result result = Run(std::string("--subprocess '") + PRODUCT + "' '" +
                            path.string() + "'");
  ASSERT_EQ(result.code, 0) << (result.err.empty() ? "" : result.err[0]);
  const auto e = Named(Events(result), "evaluate");
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[0]["result"], "caf\u00e9!");
  // The length counts UTF-8 bytes: the text has five characters, and é takes two bytes, which
  // makes 6.
  EXPECT_EQ(e[0]["result_length"], 6);
  EXPECT_EQ(e[0]["acknowledged"], 3);
  EXPECT_EQ(e[0]["handled"], true);
  // State 2 means ready, so undefined is a finished evaluation without a result. This differs from
  // an evaluation that was never reached, although both print a null result.
  EXPECT_EQ(e[1]["state"], 2);
  EXPECT_TRUE(e[1]["result"].is_null());
  // The renderer turned the undersized block down before it marked it as reached, so the host's
  // side ends by its time-out.
  EXPECT_EQ(e[2]["reached"], false);
  EXPECT_EQ(e[2]["handled"], false);
  EXPECT_EQ(e[3]["handled"], false);
  // The value 2 comes from the fourth script. It says nothing about the third, whose 1 would have
  // been overwritten by then.
  EXPECT_EQ(e[4]["result"], "2");  // the missing block's script still ran
}

}  // namespace

namespace {

// Prompts answered by what they carry, an evaluation whose script waits for
// its own prompt answer, expectations that hold, and the same transcript on
// every run under --stable.
TEST_F(HostsimTest, RulesAnswerByContentAndStableRunsAreIdentical) {
  // The page's own calls give four prompts before the first step: rule 0 answers "Ada", rule 1
  // echoes the name and the 1, the call with 'other' matches no rule and gets the fallback, and
  // rule 2 cancels the plain prompt. They belong to step 0. The evaluation adds a fifth prompt,
  // again answered by rule 0, and can finish only once that answer has come.
  const fs::path path = Write("scenario.json", R"json({
    "frames": [{"name": "main", "url": "https://app.test/", "script":
      "executeInPelk(executeInPelkSync('user.name'), executeInPelkSync('user.age', 1), executeInPelkSync('other'), prompt('plain question'))"}],
    "prompt_rules": [
      {"match": {"values": [{"string": "user.name"}]}, "answer": "Ada"},
      {"match": {"values_prefix": [{"string": "user.age"}]}, "echo": true},
      {"match": {"sync": false, "text_contains": "plain"}, "cancel": true}
    ],
    "prompt": {"answer": "fallback"},
    "steps": [
      {"evaluate": {"frame": "main", "script": "executeInPelkSync('user.name') + '!'"},
       "expect": [{"event": "prompt", "rule": 0, "step": 1},
                  {"event": "evaluate", "outcome": "ready", "result": "Ada!"},
                  {"none": {"event": "uncaught"}}]},
      {"wait": {"ms": 1}}
    ],
    "expect": [
      {"event": "message", "name": "executeInPelk", "step": 0, "args": [
        {"string": "Ada"}, {"string": "[{\"string\":\"user.age\"},{\"int\":1}]"},
        {"string": "fallback"}, {"null": null}]},
      {"event": "exit", "code": 0}
    ]
  })json");
  // --stable replaces what differs from run to run, such as process ids, block names and times,
  // with fixed texts. Without it the comparison of two whole transcripts could not hold.
  const std::string command = std::string("--stable --subprocess '") + PRODUCT +
                              "' '" + path.string() + "'";
  const Result first = Run(command);
  ASSERT_EQ(first.code, 0) << (first.err.empty() ? "" : first.err[0]);
  const Result second = Run(command);
  ASSERT_EQ(second.code, 0);
  // Compares line by line, so a changed order of events fails as well as a changed field.
  EXPECT_EQ(first.out, second.out);

  const std::vector<json> events = Events(first);
  const auto started = Named(events, "started");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0]["pid"], "<pid>");
  const auto evaluations = Named(events, "evaluate");
  ASSERT_EQ(evaluations.size(), 1u);
  // The number in the fixed name tells several blocks of one run apart and keeps the name the same
  // in the next run.
  EXPECT_EQ(evaluations[0]["control_block"], "<control-block-1>");
  EXPECT_EQ(evaluations[0]["result_block"], "<result-block-1>");
  for (const json& e : events) EXPECT_EQ(e["time_ms"], 0);
  const auto prompts = Named(events, "prompt");
  // Four prompts from the page and one from the evaluated script. The indexes below follow the
  // order in which the page's arguments are computed, from left to right.
  ASSERT_EQ(prompts.size(), 5u);
  EXPECT_TRUE(prompts[3]["answer"].is_null());  // the plain prompt, cancelled
  EXPECT_FALSE(prompts[2].contains("rule"));    // answered by "prompt"
}

// A failed expectation gives exit code 3, which keeps it apart from bad input (2) and from a
// sub-process that failed (1). The lines on standard error name the step, the pattern and the
// nearest event, so that a scenario's author can see what happened instead.
TEST_F(HostsimTest, FailedExpectationsNameWhatWasSeen) {
  // These texts stop in the middle of the printed event, because what follows contains fields that
  // change between runs. They are therefore compared as beginnings of lines.
  constexpr char kWrongResult[] =
      R"(hostsim: expectation of step 1 (evaluate) failed: no event matched {"event":"evaluate","result":"3"}; closest: {"event":"evaluate")";
  constexpr char kUnwantedEvent[] =
      R"(hostsim: expectation of step 2 (evaluate) failed: an event matched {"none":{"event":"handled","result":true}}: {"event":"handled")";
  constexpr char kNeverSeen[] =
      R"(hostsim: expectation at the end failed: no event matched {"event":"uncaught"}; there was no "uncaught" event)";
  // The wait in the second row is there to make the evaluation step 2, as it is in the last row,
  // so that both rows can share one expected text. In the last row two expectations hold and leave
  // no line, and three fail.
  const struct {
    const char* what;
    const char* steps_and_expect;
    std::vector<const char*> lines;  // stderr, line by line
  } kCases[] = {
      {"wrong result",
       R"("steps": [{"evaluate": {"frame": "main", "script": "1 + 1"},
                     "expect": [{"event": "evaluate", "result": "3"}]}])",
       {kWrongResult}},
      {"event that must not happen",
       R"("steps": [{"wait": {"ms": 1}}, {"evaluate": {"frame": "main", "script": "1 + 1"},
                     "expect": [{"none": {"event": "handled", "result": true}}]}])",
       {kUnwantedEvent}},
      {"kind never seen, at the end",
       R"("steps": [], "expect": [{"event": "uncaught"}])", {kNeverSeen}},
      // Every failure is reported, in order, and the run goes on to the end.
      {"all three in one run",
       R"("steps": [{"evaluate": {"frame": "main", "script": "1 + 1"},
                     "expect": [{"event": "evaluate", "result": "3"},
                                {"event": "evaluate", "result": "2"}]},
                    {"evaluate": {"frame": "main", "script": "1 + 1"},
                     "expect": [{"none": {"event": "handled", "result": true}}]}],
           "expect": [{"event": "uncaught"}, {"event": "exit", "code": 0}])",
       {kWrongResult, kUnwantedEvent, kNeverSeen}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // Each row supplies only the members after "frames"; the opening brace comes from the text
    // here and the closing one is added at the end.
    const fs::path path = Write("scenario.json",
        std::string(R"({"frames": [{"name": "main", "url": "https://app.test/"}], )") +
        c.steps_and_expect + "}");
    const Result result = Run(std::string("--subprocess '") + PRODUCT + "' '" +
                              path.string() + "'");
    EXPECT_EQ(result.code, 3);
    // Fatal, since the loop indexes both lists by the same number. It also shows that no line
    // about success was added to the failures.
    ASSERT_EQ(result.err.size(), c.lines.size());
    // rfind with position 0 can match at the start of the line only, so a result of 0 means that
    // the line begins with the expected text.
    for (size_t i = 0; i < c.lines.size(); ++i)
      EXPECT_EQ(result.err[i].rfind(c.lines[i], 0), 0u) << result.err[i];
    // The sub-process was not stopped by the failure: it ended as told.
    const std::vector<json> events = Events(result);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["event"], "exit");
    EXPECT_EQ(events.back()["code"], 0);
    EXPECT_FALSE(events.back().contains("killed"));
  }
}

// A passing run ends with one line on standard error; every field the
// transcript writes is one that a pattern may name for its kind of event.
TEST_F(HostsimTest, PassingRunsSayHowMuchHeldAndWriteOnlyKnownFields) {
  // Every kind of event, the prompt's error and default text among them.
  const fs::path path = Write("scenario.json", R"json({
    "frames": [{"name": "main", "url": "https://app.test/", "script":
      "console.log('x'); executeInPelk(1); executeInPelkSync('a'); prompt('type=executeInPelkSync;data=CAAAAA'); prompt('q', 'd'); throw new Error('boom')"}],
    "prompt": "echo",
    "steps": [
      {"evaluate": {"frame": "main", "script": "'r'"},
       "expect": [{"event": "evaluate", "result": "r"}]},
      {"message": {"frame": "main", "name": "Other"}}
    ],
    "expect": [{"event": "uncaught"}, {"none": {"event": "exit", "killed": true}}]
  })json");
  const Result result =
      Run(std::string("--subprocess '") + PRODUCT + "' '" + path.string() + "'");
  ASSERT_EQ(result.code, 0) << (result.err.empty() ? "" : result.err[0]);
  ASSERT_EQ(result.err.size(), 1u);
  // The count is one expectation at the first step and two at the end. A "none" pattern counts
  // like any other.
  EXPECT_EQ(result.err[0], "hostsim: scenario passed: 2 steps, 3 expectations");
  // Collects the kinds seen, for the comparison after the loop. Without it the field check would
  // pass for a kind that the scenario no longer brings about, simply because there was nothing to
  // look at.
  std::set<std::string> kinds;
  for (const json& event : Events(result)) {
    ASSERT_TRUE(event.is_object());
    const std::string kind = event.value("event", "");
    kinds.insert(kind);
    EXPECT_TRUE(hostsim::IsEventKind(kind)) << kind;
    for (auto it = event.begin(); it != event.end(); ++it)
      EXPECT_TRUE(hostsim::IsEventField(kind, it.key()))
          << kind << " carries " << it.key();
  }
  EXPECT_EQ(kinds, (std::set<std::string>{"started", "message", "prompt",
                                          "handled", "uncaught", "console",
                                          "evaluate", "exit"}));
}

// Runs one scenario under three bounds. By default a string of more than 4096 bytes is replaced by
// an object with its head, its full length and a digest; --max-string moves that bound, and 0
// removes it.
TEST_F(HostsimTest, LongStringsArePrintedAsHeadLengthAndDigest) {
  const fs::path path = Write("scenario.json", R"json({
    "frames": [{"name": "main", "url": "https://app.test/"}],
    "steps": [{"evaluate": {"frame": "main", "script": "'x'.repeat(5000)"}}]
  })json");
  // Begins with the quote that closes the one opened after --subprocess, so this piece can follow
  // PRODUCT directly in each of the three commands.
  const std::string scenario = "' '" + path.string() + "'";
  const Result bounded = Run(std::string("--subprocess '") + PRODUCT + scenario);
  ASSERT_EQ(bounded.code, 0);
  const auto e = Named(Events(bounded), "evaluate");
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0]["result"]["head"], std::string(4096, 'x'));
  EXPECT_EQ(e[0]["result"]["bytes"], 5000);
  // The digest is written out here and not computed with hostsim::Sha256Hex, so a fault in that
  // function cannot hide itself.
  EXPECT_EQ(e[0]["result"]["sha256"],
            "c59d3c0480cc2d71d8f646e735e92da65450311eec46e81a5db8c7e6e8a92054");
  EXPECT_EQ(e[0]["script"], "'x'.repeat(5000)");  // short strings stay whole

  // The bound covers each string of an event, not just the result. The script has 16 bytes, of
  // which the first ten, 'x'.repeat, are kept as the head.
  const Result small =
      Run(std::string("--max-string 10 --subprocess '") + PRODUCT + scenario);
  ASSERT_EQ(small.code, 0);
  const auto s = Named(Events(small), "evaluate");
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0]["script"]["head"], "'x'.repeat");
  EXPECT_EQ(s[0]["script"]["bytes"], 16);

  const Result whole =
      Run(std::string("--max-string 0 --subprocess '") + PRODUCT + scenario);
  ASSERT_EQ(whole.code, 0);
  EXPECT_EQ(Named(Events(whole), "evaluate")[0]["result"], std::string(5000, 'x'));
}

}  // namespace

namespace {

// A page calls the bridge from a timer and logs to the console; a wait step
// lets the timer fire, and an expectation checks what it sent.
TEST_F(HostsimTest, PagesLogAndCallTheBridgeFromTimers) {
  // The timer needs 20 ms and the step waits 300 ms, which leaves room for a slow machine. The
  // expectation belongs to the wait step, so a message that came before or after that step would
  // not satisfy it.
  const fs::path path = Write("scenario.json", R"json({
    "frames": [{"name": "main", "url": "https://app.test/",
                "script": "console.log('hi', 1, location.pathname); setTimeout(function () { window.executeInPelk('late', 7); }, 20);"}],
    "steps": [{"wait": {"ms": 300},
               "expect": [{"event": "message", "name": "executeInPelk"}]}]
  })json");
  const Result result = Run(std::string("--subprocess '") + PRODUCT + "' '" +
                            path.string() + "'");
  ASSERT_EQ(result.code, 0) << (result.err.empty() ? "" : result.err[0]);
  const auto events = Events(result);
  const auto console = Named(events, "console");
  ASSERT_EQ(console.size(), 1u);
  EXPECT_EQ(console[0]["level"], "log");
  // The three arguments of console.log are joined with spaces, and the last is the path of the
  // frame's URL.
  EXPECT_EQ(console[0]["text"], "hi 1 /");
  const auto messages = Named(events, "message");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["args"],
            json::parse(R"([{"string":"late"},{"int":7}])"));
  // The call was made by a script that loaded before step 1, but an event is counted under the
  // step that runs when it arrives.
  EXPECT_EQ(messages[0]["step"], 1);
}

}  // namespace

namespace {

// Chromium's Linux sandbox gives a renderer no file system: it cannot open
// the host's ControlBlock, so an evaluation never reaches it. hostsim keeps
// the sandbox only when the scenario asks for it.
TEST_F(HostsimTest, SandboxedRendererCannotReachTheControlBlock) {
  // The absent field and an explicit false must behave the same. In the sandboxed case a time-out
  // is the expected outcome, so that run passes too, and all three cases can demand exit code 0.
  const struct {
    const char* sandbox;
    const char* expect;
    bool no_sandbox_switch;
  } kCases[] = {
      {"", R"({"event": "evaluate", "outcome": "ready", "result": "2"})",
       true},
      {R"("sandbox": false,)",
       R"({"event": "evaluate", "outcome": "ready", "result": "2"})", true},
      {R"("sandbox": true,)",
       R"({"event": "evaluate", "outcome": "timeout", "reached": false})",
       false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.sandbox);
    // The sandbox fragment brings its own trailing comma, which is why it can be left empty. The
    // time-out of 1500 ms bounds the sandboxed case, which has to wait it out in full.
    const fs::path path = Write(
        "scenario.json",
        std::string("{") + c.sandbox +
            R"("frames": [{"name": "main", "url": "https://app.test/"}],
                "steps": [{"evaluate": {"frame": "main", "script": "1 + 1",
                                        "timeout_ms": 1500},
                           "expect": [)" +
            c.expect + "]}]}");
    const Result result = Run(std::string("--subprocess '") + PRODUCT +
                              "' '" + path.string() + "'");
    // Exit code 0 already says that the expectation inside the scenario held, so the outcome is
    // not checked a second time here.
    ASSERT_EQ(result.code, 0) << (result.err.empty() ? "" : result.err[0]);
    const auto started = Named(Events(result), "started");
    ASSERT_EQ(started.size(), 1u);
    const auto& command_line = started[0]["command_line"];
    // The switch on the command line is what turns the sandbox off, so its presence is checked
    // apart from the effect it has on the evaluation.
    EXPECT_EQ(std::find(command_line.begin(), command_line.end(),
                        "--no-sandbox") != command_line.end(),
              c.no_sandbox_switch);
  }
}

// Mojo's CHECK in the browser process, which hostsim plays: a process
// message of 128 MiB or more, in Chromium's count, ends hostsim itself, with
// one line naming the size and the limit; the transcript so far stays. The
// renderer then ends through its parent watch. The scenario is written here
// (128 MiB of JSON).
TEST_F(HostsimTest, SendingAMessageOverChromiumsLimitAbortsHostsim) {
  // 128 times 1048576. The string of 134217441 units is the shortest that reaches the limit: one
  // less is already a multiple of 8 and needs no rounding, which makes the message 134217721
  // bytes, just below it.
  constexpr size_t kLimit = 134217728;
  // 256 + 1 ("m") + 24 + 134217441 rounded up to 134217448.
  constexpr size_t kBytes = kLimit + 1;
  {
    // The block around the stream closes the file before hostsim starts. Written with << in
    // pieces, the text never needs a second copy joined in memory.
    std::ofstream out(dir_ / "big.json");
    out << R"({"frames": [{"name": "main", "url": "https://app.test/"}],
           "steps": [{"message": {"frame": "main", "name": "m",
                                  "args": [{"string": ")"
        << std::string(134217441, 'x') << R"("}]}}]})";
  }
  const Result result = Run(std::string("--subprocess '") + PRODUCT + "' '" +
                            (dir_ / "big.json").string() + "'");
  fs::remove(dir_ / "big.json");
  // Run gives this value whether the shell reports the signal as an exit status or is itself
  // replaced by hostsim and dies of it.
  EXPECT_EQ(result.code, 128 + SIGABRT);
  // hostsim's own line; the shell may add its word on the signal.
  std::vector<std::string> lines;
  // Keeps hostsim's own lines by their prefix, so that the exact count below does not depend on
  // which shell runs the command.
  for (const std::string& line : result.err)
    if (line.rfind("hostsim: ", 0) == 0) lines.push_back(line);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(std::to_string(kBytes) + " bytes"),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[0].find(std::to_string(kLimit)), std::string::npos)
      << lines[0];
  const std::vector<json> events = Events(result);
  // The transcript begins normally and has no "exit" event, since hostsim did not live to see its
  // sub-process end. This also shows that lines are written as they happen and not collected until
  // the end.
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0]["event"], "started");
  EXPECT_TRUE(Named(events, "exit").empty());
}

// A prompt answer that Chromium could not carry would end the browser
// process the same way; hostsim checks it with the kit first, as a host
// does, and cancels it: the page gets null, the event says why, the run
// goes on.
TEST_F(HostsimTest, AnAnswerOverChromiumsLimitIsCancelled) {
  constexpr size_t kLimit = 134217728;
  // Each UTF-16 unit takes two bytes, and 256 more are counted for the message around them: 2 *
  // 67108736 + 256 is exactly 134217728. A size equal to the limit is already refused.
  constexpr size_t kUnits = (kLimit - 256) / 2;  // at the stand-in's limit
  {
    std::ofstream out(dir_ / "big.json");
    // The delimiter x is needed because the script ends in a parenthesis followed by a quote,
    // which would close a plain raw string. The page wraps the answer in String() so that a null
    // shows up in the console as a word.
    out << R"x({"frames": [{"name": "main", "url": "https://app.test/",
                        "script": "console.log(String(prompt('q')))"}],
            "prompt": {"answer": ")x"
        << std::string(kUnits, 'x') << R"("}})";
  }
  const Result result = Run(std::string("--subprocess '") + PRODUCT + "' '" +
                            (dir_ / "big.json").string() + "'");
  fs::remove(dir_ / "big.json");
  // Unlike the oversized message of the test before, this answer comes from a check that hostsim
  // makes first, so the run passes.
  EXPECT_EQ(result.code, 0);
  const std::vector<json> events = Events(result);
  const auto prompts = Named(events, "prompt");
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_TRUE(prompts[0]["answer"].is_null());
  // value() with a default gives an empty text when the field is absent, so the checks below fail
  // with a message instead of an exception.
  const std::string refused = prompts[0].value("refused", "");
  EXPECT_NE(refused.find(std::to_string(kUnits) + " UTF-16 units"),
            std::string::npos)
      << refused;
  EXPECT_NE(refused.find(std::to_string(kLimit)), std::string::npos)
      << refused;
  const auto console = Named(events, "console");
  ASSERT_EQ(console.size(), 1u);
  EXPECT_EQ(console[0]["text"], "null");
}

}  // namespace

namespace {

// The outcome texts that a renderer may send, and what the transcript makes
// of each: the outcome word and the printed body (value, exception or
// error fields), or the reason it is no outcome.
TEST(AwaitResultTest, ReadsEachOutcomeAndRefusesWhatIsNone) {
  using Outcome = hostsim::AwaitResult::Outcome;
  // The column "printed" has two uses: for a valid outcome it is the exact text of the body, for
  // kInvalid a fragment that the reason must contain. Numbers show where the kinds part: 3 is
  // printed as an integer, while -0 and 4294967296, which no int32 can hold, are printed as
  // doubles.
  const struct {
    const char* text;
    Outcome outcome;
    const char* type;
    const char* printed;  // the body as WriteValue prints it; or in reason
  } kCases[] = {
      {R"({"value":3,"type":"number"})", Outcome::kValue, "number", "3"},
      {R"({"value":2.5,"type":"number"})", Outcome::kValue, "number", "2.5"},
      {R"({"value":-0,"type":"number"})", Outcome::kValue, "number", "-0.0"},
      {R"({"value":4294967296,"type":"number"})", Outcome::kValue, "number",
       "4294967296.0"},
      {R"({"value":null,"type":"undefined"})", Outcome::kValue, "undefined",
       "null"},
      // Members keep the renderer's order, nested all the way down.
      {R"({"type":"object","value":{"z":[1,{"b":true,"a":null}],"a":"x"}})",
       Outcome::kValue, "object", R"({"z":[1,{"b":true,"a":null}],"a":"x"})"},
      // A lone surrogate's escape reads as U+FFFD.
      {R"({"value":"a\ud800b","type":"string"})", Outcome::kValue, "string",
       "\"a\xEF\xBF\xBD" "b\""},
      {R"({"exception":{"kind":"rejected","name":"Error","message":"boom","line":3,"column":9,"stack":"Error: boom\n    at x:3:9"}})",
       Outcome::kException, "",
       R"({"kind":"rejected","name":"Error","message":"boom","line":3,"column":9,"stack":"Error: boom\n    at x:3:9"})"},
      {R"({"exception":{"kind":"thrown","name":"","message":"42","line":null,"column":null,"stack":null,"value":42}})",
       Outcome::kException, "",
       R"({"kind":"thrown","name":"","message":"42","line":null,"column":null,"stack":null,"value":42})"},
      {R"({"error":{"code":"cycle","message":"a cycle"}})", Outcome::kError, "",
       R"({"code":"cycle","message":"a cycle"})"},
      {R"({"error":{"code":"context_released","message":"gone"}})",
       Outcome::kError, "", R"({"code":"context_released","message":"gone"})"},
      {"not json", Outcome::kInvalid, "", ""},
      {"[1]", Outcome::kInvalid, "", ""},
      {"{}", Outcome::kInvalid, "", ""},
      {R"({"value":1})", Outcome::kInvalid, "", "type"},
      {R"({"value":1,"type":"number","error":{"code":"x","message":""}})",
       Outcome::kInvalid, "", ""},
      {R"({"error":{"message":"no code"}})", Outcome::kInvalid, "", "code"},
      {R"({"value":1,"type":"number"} x)", Outcome::kInvalid, "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const hostsim::AwaitResult result = hostsim::ReadAwaitResult(c.text);
    EXPECT_EQ(result.outcome, c.outcome) << result.invalid;
    if (c.outcome == Outcome::kInvalid) {
      EXPECT_FALSE(result.invalid.empty());
      EXPECT_NE(result.invalid.find(c.printed), std::string::npos)
          << result.invalid;
      // An invalid text has no type or body to compare.
      continue;
    }
    EXPECT_EQ(result.type, c.type);
    hostsim::JsonWriter out;
    hostsim::WriteValue(result.body, &out);
    EXPECT_EQ(out.text(), c.printed);
  }
}

// With a bound of 4, "abcdefgh" becomes its head "abcd" with 8 bytes and "123456789" becomes
// "1234" with 9, however deep they are nested, while "ab" stays whole. The key of 16 characters is
// kept, since a cut key could no longer be looked up and two keys might fall together.
TEST(AwaitResultTest, PrintedValuesBoundEveryStringButKeys) {
  const hostsim::AwaitResult result = hostsim::ReadAwaitResult(
      R"({"value":{"a long key stays":["abcdefgh",[{"k":"123456789"}],"ab"]},"type":"object"})");
  ASSERT_EQ(result.outcome, hostsim::AwaitResult::Outcome::kValue);
  hostsim::JsonWriter out(4);
  hostsim::WriteValue(result.body, &out);
  // Parsing the printed text again also proves that the shortened strings still leave valid JSON.
  const json printed = json::parse(out.text());
  const json& list = printed["a long key stays"];
  EXPECT_EQ(list[0]["head"], "abcd");
  EXPECT_EQ(list[0]["bytes"], 8);
  EXPECT_EQ(list[1][0]["k"]["head"], "1234");
  EXPECT_EQ(list[1][0]["k"]["bytes"], 9);
  EXPECT_EQ(list[2], "ab");
}

// A rule matches when each condition it sets holds, and one that it leaves out allows anything:
// rule 0 takes any arguments from the child, rules 1 to 3 take any frame. The first row would
// match rules 0, 1 and 2 and shows that the lowest number wins.
TEST(AsyncRulesTest, FirstMatchingRuleWins) {
  std::vector<hostsim::AsyncRule> rules(5);
  rules[0].match.frame = u"child";
  rules[1].match.args = json::parse(R"(["save", {"id": 7}])");
  rules[2].match.args_prefix = json::parse(R"(["save"])");
  rules[3].match.args = json::parse(R"([])");
  // Rule 4 sets both a frame and a prefix. The last two rows differ in the frame alone, which
  // shows that both conditions must hold together.
  rules[4].match.frame = u"main";
  rules[4].match.args_prefix = json::parse(R"([1])");
  const struct {
    const char16_t* frame;
    const char* args;
    int rule;  // -1: none
  } kCases[] = {
      {u"child", R"(["save", {"id": 7}])", 0},
      // An object pattern holds when its fields do; extra fields are fine.
      {u"main", R"(["save", {"id": 7, "more": [1]}])", 1},
      {u"main", R"(["save", {"id": 8}])", 2},
      {u"main", R"(["save"])", 2},
      {u"main", R"(["load"])", -1},
      {u"main", R"([])", 3},
      // Numbers by value: the int 1 and the double 1.0 alike.
      {u"main", R"([1.0, "x"])", 4},
      {u"other", R"([1, "x"])", -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args);
    // The answer is the rule's index, or nothing when none matches; -1 stands for the latter so
    // that both fit one column.
    const std::optional<size_t> rule =
        hostsim::MatchAsyncRule(rules, c.frame, json::parse(c.args));
    EXPECT_EQ(rule ? static_cast<int>(*rule) : -1, c.rule);
  }
}

// Each item is its own arrival number, so the order taken out can be checked against both the due
// time and the arrival. The times are invented points on the clock, which is why the test never
// has to wait.
TEST(AsyncRulesTest, DueQueueGivesItemsInDueOrderAndTiesInArrivalOrder) {
  using Clock = std::chrono::steady_clock;
  hostsim::DueQueue<int> queue;
  const Clock::time_point start{};
  // A fixed seed gives the same sequence on each run, so a failure can be repeated.
  std::mt19937 random(7);
  constexpr int kItems = 10000;
  std::vector<int> due_ms(kItems);
  for (int i = 0; i < kItems; ++i) {
    // 10,000 items on 200 possible times make about 50 for each time, so the rule for ties is
    // tested throughout.
    due_ms[i] = static_cast<int>(random() % 200);  // many ties
    queue.Add(start + std::chrono::milliseconds(due_ms[i]), i);
  }
  // Nothing before its time.
  EXPECT_FALSE(queue.TakeDue(start - std::chrono::milliseconds(1)));
  std::vector<int> order;
  // Moves in steps of 13 ms, up to 195. Several due times become ready at once at each step, which
  // shows that the queue sorts them and does not just hand out what is ready. Items due at 196 to
  // 199 are left for the loop below.
  for (int ms = 0; ms < 200; ms += 13) {
    while (auto item = queue.TakeDue(start + std::chrono::milliseconds(ms))) {
      EXPECT_LE(due_ms[*item], ms);
      order.push_back(*item);
    }
  }
  while (auto item = queue.TakeDue(start + std::chrono::hours(1)))
    order.push_back(*item);
  ASSERT_EQ(order.size(), size_t(kItems));
  EXPECT_TRUE(queue.empty());
  for (size_t i = 1; i < order.size(); ++i) {
    const int a = order[i - 1];
    const int b = order[i];
    // The pairs of due time and number must rise strictly, so no item can come twice. With the
    // count checked above, each of the 10,000 was given out exactly once.
    ASSERT_TRUE(due_ms[a] < due_ms[b] || (due_ms[a] == due_ms[b] && a < b))
        << "item " << a << " (" << due_ms[a] << " ms) before " << b << " ("
        << due_ms[b] << " ms)";
  }
}

}  // namespace

namespace {

// A page of the stand-in's test application plays the renderer's side of
// the awaited evaluation: a `message` step runs script in it ("Eval") that
// sends "EvaluateJavaScriptAwaitResult" as the product would.
std::string SendResult(const std::string& id, const std::string& js_text) {
  // Returns one step as JSON text, without a comma, to be spliced into a list of steps. js_text is
  // a JavaScript expression and not the result itself, so a caller can pass 'x'.repeat(...) and
  // let the page build a long text. The id goes between single quotes unescaped and so must hold
  // no quote or backslash; dump() escapes the script for the JSON around it.
  json eval = {{"message",
                {{"frame", "main"},
                 {"name", "Eval"},
                 {"args", json::array({{{"string", "send('EvaluateJavaScriptAwaitResult', '" +
                                                    id + "', " + js_text + ")"}},
                                       {{"string", "https://app.test/"}}})}}}};
  return eval.dump();
}

// Each event carries only fields that the table of event kinds lists, so
// that expectations on them are checked when a scenario loads.
void ExpectOnlyKnownFields(const std::vector<json>& events) {
  // The ASSERT leaves this function only. The calling test is marked as failed but goes on with
  // its own checks.
  for (const json& event : events) {
    ASSERT_TRUE(event.is_object());
    const std::string kind = event.value("event", "");
    EXPECT_TRUE(hostsim::IsEventKind(kind)) << kind;
    for (auto it = event.begin(); it != event.end(); ++it)
      EXPECT_TRUE(hostsim::IsEventField(kind, it.key()))
          << kind << " carries " << it.key();
  }
}

TEST_F(HostsimTest, AwaitResultsAreWrittenWhenTheyComeBack) {
  // More than a megabyte, so that the transcript falls back to the digest of the whole result. The
  // page makes the same text with repeat(), which keeps the scenario small.
  const std::string big = std::string(1100000, 'x');
  const std::string scenario = R"({
    "frames": [{"name": "main", "url": "https://app.test/"}],
    "steps": [
      {"await": {"frame": "main", "script": "never answered", "id": "t", "timeout_ms": 100},
       "expect": [{"event": "await", "id": "t", "outcome": "timeout", "request_step": 1}]},
      )" + SendResult("t", R"('{"value":1,"type":"number"}')") + R"(,
      {"await": {"frame": "main", "script": "later", "id": "v", "wait": false}},
      )" + SendResult("v", R"('{"value":{"list":[1,2.5,"a long string"],"t":true},"type":"object"}')") + R"(,
      )" + SendResult("nobody", R"('{"value":1,"type":"number"}')") + R"(,
      {"await": {"frame": "main", "script": "s", "id": "bad", "wait": false}},
      )" + SendResult("bad", R"('{"value":1}')") + R"(,
      {"await": {"frame": "main", "script": "s", "id": "big", "wait": false}},
      )" + SendResult("big", R"('{"value":"' + 'x'.repeat(1100000) + '","type":"string"}')") + R"(,
      {"await": {"frame": "main", "script": "s", "id": "left", "wait": false, "timeout_ms": 50}},
      {"wait": {"ms": 100}}
    ],
    "expect": [
      {"event": "await", "id": "v", "step": 4, "request_step": 3, "form": "list",
       "outcome": "value", "type": "object",
       "value": {"list": [1, 2.5, {"head": "a long s", "bytes": 13}], "t": true}},
      {"none": {"event": "await", "id": "nobody"}},
      {"event": "message", "args": [{"string": "nobody"}, {}]},
      {"event": "await", "id": "bad", "outcome": "invalid"},
      {"event": "await", "id": "left", "outcome": "timeout", "step": 11}
    ]
  })";
  // With a bound of 8 the string "a long string" of 13 bytes is printed as its head "a long s",
  // which is the form that the expectation on "v" has to name. Patterns are matched against the
  // event as it is printed.
  const Result result = RunScenario(scenario, "--stable --max-string 8");
  ASSERT_EQ(result.code, 0) << (result.err.empty() ? "" : result.err[0]);
  ExpectOnlyKnownFields(Events(result));
  const auto awaits = Named(Events(result), "await");
  // In order: the time-out of "t", its late result, then "v", "bad" and "big", and last the
  // time-out of "left". The result for "nobody", an id that no step asked for, stays a plain
  // message and is not among them.
  ASSERT_EQ(awaits.size(), 6u) << result.out.size();
  // A result after hostsim gave up on it is still shown, as such.
  EXPECT_EQ(awaits[1]["id"], "t");
  EXPECT_EQ(awaits[1]["outcome"], "value");
  EXPECT_EQ(awaits[1]["after_timeout"], true);
  // An event counts under the step in which it arrived, here 2, though the request was made in
  // step 1; request_step keeps the latter.
  EXPECT_EQ(awaits[1]["step"], 2);
  EXPECT_FALSE(awaits[2].contains("after_timeout"));
  // The reason is bounded like any string; its head names the fault.
  EXPECT_TRUE(awaits[3].contains("reason")) << awaits[3];
  EXPECT_FALSE(awaits[3].contains("value"));
  // A result of more than a megabyte is its digest only.
  const json& large = awaits[4];
  EXPECT_EQ(large["outcome"], "value");
  EXPECT_EQ(large["type"], "string");
  EXPECT_FALSE(large.contains("value"));
  // The renderer's text rebuilt here byte by byte: 28 bytes surround the 1,100,000 characters.
  // Length and digest are taken over this whole text and not over the value inside it.
  const std::string text = "{\"value\":\"" + big + "\",\"type\":\"string\"}";
  EXPECT_EQ(large["bytes"], text.size());
  EXPECT_EQ(large["sha256"], hostsim::Sha256Hex(text));
  // Covers the other events of the run too: the long text must not slip into the transcript by any
  // of them.
  for (const std::string& line : result.out) EXPECT_LT(line.size(), 4096u);
}

TEST_F(HostsimTest, AsyncCallsAreAnsweredByRulesInOrderOfTheirDelays) {
  // With i * 1.5 as second argument, call 3 carries 4.5 and matches the "never" rule exactly.
  // Calls 4 and 5 match no rule and take the default: 7 after 10 ms. The wait of 200 ms outlasts
  // the delays of calls 1 to 5. Call 9 has 150 ms to go when the load step replaces its document,
  // which makes its reply late.
  const std::string scenario = R"json({
    "args": ["--pelk-async-calls"],
    "async_calls": true,
    "frames": [{"name": "main", "url": "https://app.test/",
                "script": "for (let i = 1; i <= 5; i++) sendValues('executeInPelkAsync', i, 'op' + i, i * 1.5);"}],
    "async_rules": [
      {"match": {"args_prefix": ["op2"]}, "reject": "no", "delay_ms": 30},
      {"match": {"args": ["op3", 4.5]}, "never": true},
      {"match": {"frame": "main", "args_prefix": ["op1"]}, "answer": "first", "delay_ms": 60},
      {"match": {"args": ["slow"]}, "answer": null, "delay_ms": 150}
    ],
    "async": {"answer": 7, "delay_ms": 10},
    "steps": [
      {"wait": {"ms": 200}},
      {"message": {"frame": "main", "name": "Eval", "args": [{"string": "sendValues('executeInPelkAsync', 9, 'slow')"}, {"string": "u"}]}},
      {"load": {"frame": "main", "url": "https://app.test/next"}}
    ],
    "expect": [
      {"event": "async_call", "id": 1, "args": ["op1", 1.5], "rule": 2, "reply": "fulfil", "delay_ms": 60},
      {"event": "async_call", "id": 2, "rule": 0, "reply": "reject"},
      {"event": "async_call", "id": 3, "rule": 1, "reply": "never"},
      {"event": "async_call", "id": 4, "args": ["op4", 6], "reply": "fulfil", "delay_ms": 10},
      {"none": {"event": "async_call", "id": 4, "rule": 0}},
      {"none": {"event": "async_reply", "id": 3}},
      {"event": "async_reply", "id": 2, "fulfilled": false, "message": "no", "late": false},
      {"event": "async_reply", "id": 9, "fulfilled": true, "value": null, "late": true}
    ]
  })json";
  const Result result = RunScenario(scenario, "--stable");
  ASSERT_EQ(result.code, 0) << (result.err.empty() ? "" : result.err[0]);
  const auto events = Events(result);
  ExpectOnlyKnownFields(events);
  const auto started = Named(events, "started");
  ASSERT_EQ(started.size(), 1u);
  const json& line = started[0]["command_line"];
  // The scenario gives the switch in "args" and also asks for async calls, which adds it by
  // itself; it must not appear twice.
  EXPECT_EQ(std::count(line.begin(), line.end(), "--pelk-async-calls"), 1);
  // The replies go out in order of their due time, and reach the page so.
  std::vector<int> replied;
  for (const json& e : Named(events, "async_reply")) replied.push_back(e["id"]);
  // The delays are 10 ms for 4 and 5, 30 for 2 and 60 for 1, so the replies leave in another order
  // than the calls came, and the two with the same delay keep theirs. Call 3 is missing because it
  // is never answered.
  EXPECT_EQ(replied, (std::vector<int>{4, 5, 2, 1, 9}));
  std::vector<json> seen;
  for (const json& e : Named(events, "message"))
    if (e["name"] == "replySeen") seen.push_back(e["args"]);
  // What the page itself saw, as opposed to what hostsim says it sent. Both lists have the same
  // order, so the indexes below follow the ids 4, 5, 2, 1, 9.
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0], json::parse(R"([{"int":4},{"bool":true},{"int":7}])"));
  EXPECT_EQ(seen[2], json::parse(R"([{"int":2},{"bool":false},{"string":"no"}])"));
  EXPECT_EQ(seen[3], json::parse(R"([{"int":1},{"bool":true},{"string":"first"}])"));
  // The one whose document went away still goes out, to the new one.
  EXPECT_EQ(seen[4], json::parse(R"([{"int":9},{"bool":true},{"null":null}])"));
}

// Thousands of calls with their own delays, answered out of the order they
// came in: every one answered once, none before its delay, and calls of one
// delay in the order they came.
TEST_F(HostsimTest, ManyCallsWithMixedDelaysAreEachAnsweredOnce) {
  constexpr int kCalls = 10000;
  // Indexed by the call's bucket, (id * 7) % 10. As 7 and 10 have no common factor, ten calls in a
  // row fall into ten different buckets, so neighbouring calls have different delays and each
  // bucket gets 1000 calls.
  constexpr int kDelays[] = {37, 0, 23, 5, 41, 11, 29, 2, 17, 33};
  // Rule b matches the calls of bucket b and answers with b itself, so a reply's value tells which
  // rule made it without looking at the call.
  json rules = json::array();
  for (int b = 0; b < 10; ++b)
    rules.push_back({{"match", {{"args", {b}}}},
                     {"answer", b},
                     {"delay_ms", kDelays[b]}});
  // The step waits 1 ms while delays go up to 41 ms. That each call is still answered shows that
  // hostsim does not end the run while replies are due.
  json scenario = {
      {"async_calls", true},
      {"frames",
       {{{"name", "main"},
         {"url", "https://app.test/"},
         {"script", "for (let i = 1; i <= " + std::to_string(kCalls) +
                        "; i++) sendValues('executeInPelkAsync', i, (i * 7) % 10);"}}}},
      {"async_rules", rules},
      {"steps", {{{"wait", {{"ms", 1}}}}}}};
  const Result result = RunScenario(scenario.dump());
  ASSERT_EQ(result.code, 0) << (result.err.empty() ? "" : result.err[0]);
  const auto events = Events(result);
  // Indexed by id, which starts at 1, hence the extra entry. The -1 marks a call that has not been
  // seen, so a reply that comes before its call is caught below.
  std::vector<double> called(kCalls + 1, -1);
  std::vector<int> replies(kCalls + 1, 0);
  // The last id answered in each bucket; 0 lies below the first id.
  std::vector<int> last_of_bucket(10, 0);
  size_t seen = 0;
  for (const json& e : events) {
    if (!e.is_object()) continue;
    if (e["event"] == "async_call") {
      called[e["id"].get<int>()] = e["time_ms"].get<double>();
    } else if (e["event"] == "async_reply") {
      const int id = e["id"];
      const int bucket = e["value"];
      // Fatal, because the bucket is used as an index right after this.
      ASSERT_EQ(bucket, (id * 7) % 10);
      ++replies[id];
      ASSERT_GE(called[id], 0) << "a reply to call " << id << " before it";
      // A reply may come later than its delay asks for but not earlier. The added 0.01 ms allows
      // for the precision of the two printed times.
      EXPECT_GE(e["time_ms"].get<double>() + 0.01, called[id] + kDelays[bucket])
          << "call " << id;
      // Calls with one delay fall due in the order they came, so within a bucket the ids must
      // rise.
      EXPECT_LT(last_of_bucket[bucket], id) << "bucket " << bucket;
      last_of_bucket[bucket] = id;
    } else if (e["event"] == "message" && e["name"] == "replySeen") {
      // Counts what arrived in the page, which is compared with the number of calls after the
      // loop.
      ++seen;
    }
  }
  for (int id = 1; id <= kCalls; ++id) ASSERT_EQ(replies[id], 1) << id;
  EXPECT_EQ(seen, size_t(kCalls));
}

}  // namespace

namespace {

// A rule's answer becomes the reply's value as a script would hold it: an
// exact int32 as an int, any other number as a double.
TEST(WireJsonTest, AnswersCrossAsTheirScriptKinds) {
  // The rows sit on both sides of the int32 range: 2147483647 stays an int and 2147483648 becomes
  // a double. 1.0 is a double although its value is whole, because the way the number is written
  // in the JSON counts as well. The largest unsigned 64-bit number shows that even what exceeds a
  // signed integer crosses as a double.
  const struct {
    const char* answer;
    cefsim::WireValue wire;
  } kCases[] = {
      {"null", std::monostate()},
      {"true", true},
      {"2147483647", int32_t{2147483647}},
      {"-2147483648", int32_t{-2147483647 - 1}},
      {"2147483648", 2147483648.0},
      {"-2147483649", -2147483649.0},
      {"18446744073709551615", 18446744073709551615.0},
      {"1.0", 1.0},
      {"-0.0", -0.0},
      {R"("caf\u00e9 \ud83d\ude00")", std::u16string(u"caf\u00e9 \U0001F600")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.answer);
    cefsim::WireValue wire;
    std::string error;
    ASSERT_TRUE(hostsim::JsonToWire(json::parse(c.answer), &wire, &error))
        << error;
    // The index tells which kind the variant holds. Checked on its own, it gives a clearer failure
    // for an int that became a double than the comparison of values below.
    EXPECT_EQ(wire.index(), c.wire.index());
    EXPECT_TRUE(wire == c.wire);
    if (const double* d = std::get_if<double>(&wire)) {
      // -0.0 and 0.0 compare as equal, so the sign needs a check of its own.
      EXPECT_EQ(std::signbit(*d), std::signbit(std::get<double>(c.wire)));
    }
  }
}

// Arguments as rules match them and the transcript prints them.
TEST(WireJsonTest, ArgumentsReadAsTheTranscriptPrintsThem) {
  // JSON has no way to write NaN or the infinities, so they are shown as strings. The last entry
  // ends in half of a surrogate pair, which UTF-8 cannot carry and which becomes U+FFFD, while the
  // complete pair before it survives.
  const cefsim::WireValueList args = {
      std::monostate(), true, int32_t{-7}, 2.5,
      std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      std::u16string(u"a\U0001F600"), std::u16string(u"lone \xD800")};
  const json shown = hostsim::WireListToJson(args);
  EXPECT_EQ(shown, json::parse(R"([null, true, -7, 2.5, "NaN", "Infinity",
                                   "-Infinity", "a\ud83d\ude00", "lone \ufffd"])"));
  // The JSON library compares an integer and a float by value, so the comparison above would also
  // accept -7.0. These two checks pin the kinds.
  EXPECT_TRUE(shown[2].is_number_integer());
  EXPECT_TRUE(shown[3].is_number_float());
}

}  // namespace

namespace {

// The test application's messages but the one every context sends.
std::vector<json> Replies(const std::vector<json>& events) {
  // Leaves out the message that comes with each new context, so that tests can count and index the
  // answers to their own steps.
  std::vector<json> out;
  for (const json& m : Named(events, "message"))
    if (m["name"] != "contextCreated") out.push_back(m);
  return out;
}

// A /dev/shm of this test's own, where it can have one (as root), so that
// what other tests make there meanwhile is not counted.
bool PrivateShm() {
  // The steps build on each other: a new mount namespace, then mounts made private so that nothing
  // spreads back to the rest of the system, and only then an empty tmpfs over /dev/shm. The first
  // failure ends the chain and gives false. The change lasts for the rest of this process, and the
  // hostsim runs it starts inherit it.
  return ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("tmpfs", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV,
                 "mode=1777") == 0;
}

std::set<std::string> ShmEntries() {
  std::set<std::string> names;
  std::error_code ec;
  // With the error code, a directory that cannot be read gives an empty set and no exception.
  for (const auto& entry : fs::directory_iterator("/dev/shm", ec))
    names.insert(entry.path().filename().string());
  return names;
}

// A shared-memory message each way through the sub-process, in and out of
// Chromium's sandbox: the host's region reaches the renderer whole, the
// renderer's own region comes back with the same bytes, and neither leaves
// anything in /dev/shm (anonymous regions, which a sandboxed renderer can
// make and take as well).
TEST_F(HostsimTest, SharedMemoryMessagesCrossBothWays) {
  struct Case {
    const char* what;
    const char* sandbox;
    const char* shared;  // the step's "shared" object
    std::string bytes;   // what the region holds
  };
  // 100 MiB, the size that the last case asks for in "bytes". The test's own copy has to follow
  // the same pattern as hostsim's filling, because the digests of the two are compared. A period
  // of 251 does not fit any power of two, so a block that was repeated or moved would change the
  // digest.
  std::string pattern(100u << 20, '\0');
  for (size_t i = 0; i < pattern.size(); ++i)
    pattern[i] = static_cast<char>(i % 251);
  const Case kCases[] = {
      {"one byte", "", R"({"text": "x"})", "x"},
      {"text, sandboxed", R"("sandbox": true,)", R"({"text": "caf\u00e9"})",
       "caf\xC3\xA9"},
      {"100 MiB, sandboxed", R"("sandbox": true,)",
       R"({"bytes": 104857600})", pattern},
  };
  // Called once before the loop, since each call would put another mount on top. It also has to
  // precede the first listing.
  const bool private_shm = PrivateShm();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Listed anew for each case, so that anything left over is blamed on the case that left it.
    const std::set<std::string> before = ShmEntries();
    const Result result = RunScenario(
        std::string("{") + c.sandbox +
        R"("frames": [{"name": "main", "url": "https://app.test/"}],
           "steps": [{"message": {"frame": "main", "name": "SharedEcho",
                                  "shared": )" +
        c.shared + "}}]}");
    ASSERT_EQ(result.code, 0) << (result.err.empty() ? "" : result.err[0]);
    const auto messages = Replies(Events(result));
    // The application answers with three messages in a fixed order: what it saw of the region, the
    // region sent back, and the state of its objects afterwards.
    ASSERT_EQ(messages.size(), 3u);
    // As the renderer's handler saw it: valid, read-only, no argument list,
    // no copy, its region as large as sent.
    EXPECT_EQ(messages[0]["name"], "sharedInfo");
    EXPECT_EQ(messages[0]["args"],
              json::parse(R"([{"bool":true},{"bool":true},{"bool":true},
                             {"bool":true},{"bool":true},{"double":)" +
                          std::to_string(c.bytes.size()) + ".0}]"));
    EXPECT_EQ(messages[1]["name"], "sharedEcho");
    EXPECT_FALSE(messages[1].contains("args"));
    EXPECT_EQ(messages[1]["shared"]["bytes"], c.bytes.size());
    // The transcript carries length and digest rather than the contents, so the comparison works
    // for the 100 MiB case as it does for one byte.
    EXPECT_EQ(messages[1]["shared"]["sha256"], hostsim::Sha256Hex(c.bytes));
    // Sending uses the message up; Build uses the builder up.
    EXPECT_EQ(messages[2]["args"],
              json::parse(R"([{"bool":false},{"bool":false}])"));
    if (private_shm) {
      EXPECT_EQ(ShmEntries(), before);
    }
  }
  // Says openly that the check was left out, since the test passes either way.
  if (!private_shm) std::printf("no /dev/shm of its own: not checked\n");
}

// Nested lists and dictionaries both ways: hostsim's step gives them, the
// renderer copies each entry out of the received list and sends it back,
// and hostsim prints them as the step gave them, a dictionary's keys in
// the order base::Value keeps them.
TEST_F(HostsimTest, NestedArgumentsCrossBothWays) {
  // One text serves as the step's arguments and as the expected result, so the two cannot drift
  // apart. The dictionary lists "b" before "a" on purpose, to give the printed order something to
  // change.
  const char* const kArgs = R"([
      {"list": []}, {"dict": {}},
      {"list": [{"int": 1}, {"list": [{"string": "deep"}, {"null": null}]}]},
      {"dict": {"b": {"bool": true}, "a": {"list": [{"double": 2.5}]},
                "\u00e9": {"dict": {"x": {"int": -1}}}}}
    ])";
  const Result result = RunScenario(
      std::string(R"({"frames": [{"name": "main", "url": "https://app.test/"}],
          "steps": [{"message": {"frame": "main", "name": "EchoNested",
                                 "args": )") +
      kArgs + "}}]}");
  ASSERT_EQ(result.code, 0) << (result.err.empty() ? "" : result.err[0]);
  const auto messages = Replies(Events(result));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["name"], "echoNested");
  // Parsed objects compare without regard to the order of their keys, which is why the order is
  // looked up in the raw lines below.
  EXPECT_EQ(messages[0]["args"], json::parse(kArgs));
  // The printed order: "a" < "b" < "é" (UTF-8 bytes).
  bool ordered = false;
  for (const std::string& line : result.out)
    ordered = ordered ||
              line.find(R"({"dict":{"a":{"list")") != std::string::npos;
  EXPECT_TRUE(ordered);
}

// Mojo refuses nesting beyond kMaxWireDepth, the argument list the first:
// a message one level deeper is a bad message, and the renderer that gets
// it ends; one at the limit arrives.
TEST_F(HostsimTest, NestingBeyondMojosDepthEndsTheRenderer) {
  // The two rows are the deepest message that is allowed and one level more, taken from the
  // constant itself so that they move with it.
  const struct {
    int depth;  // the argument list counting 1
    bool delivered;
  } kCases[] = {{static_cast<int>(cefsim::kMaxWireDepth), true},
                {static_cast<int>(cefsim::kMaxWireDepth) + 1, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.depth);
    std::string arg = R"({"int": 1})";
    // Starts at 1 because the argument list is the first level. For a depth of 3 the int is
    // wrapped in a list and then in a dictionary, which with the argument list makes three. Lists
    // and dictionaries take turns, so both kinds count towards the limit.
    for (int d = 1; d < c.depth; ++d)
      arg = (d % 2 ? R"({"list": [)" + arg + "]}"
                   : R"({"dict": {"k": )" + arg + "}}");
    const Result result = RunScenario(
        std::string(R"({"frames": [{"name": "main", "url": "https://app.test/"}],
            "steps": [{"message": {"frame": "main", "name": "EchoNested",
                                   "args": [)") +
        arg + "]}}]}");
    const std::vector<json> events = Events(result);
    EXPECT_EQ(Replies(events).size(), c.delivered ? 1u : 0u);
    // The renderer's unplanned end makes the run fail with 1. The transcript is still closed by an
    // "exit" event, and that one is marked as unexpected.
    EXPECT_EQ(result.code, c.delivered ? 0 : 1);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["event"], "exit");
    EXPECT_EQ(events.back().contains("unexpected"), !c.delivered);
  }
}

}  // namespace

namespace {

// Answers of every shape reach the page as nested values; an echo gives the
// arguments back as they came; a message that is no call gets no reply.
TEST_F(HostsimTest, NestedAnswersAndEchoesReachThePage) {
  // Four sends under one name, of which two are calls. An id of 0 and a string in the id's place
  // do not count as one, so those stay plain messages, get no reply and show up in the list of
  // messages. The second call matches no rule and is echoed by the default.
  const std::string scenario = R"json({
    "async_calls": true,
    "frames": [{"name": "main", "url": "https://app.test/",
                "script": "sendValues('executeInPelkAsync', 1, 'nested'); sendValues('executeInPelkAsync', 2, 'echo me', 2.5, true, null); sendValues('executeInPelkAsync', 0, 'id 0'); sendValues('executeInPelkAsync', 'three');"}],
    "async_rules": [
      {"match": {"args": ["nested"]}, "answer": {"z": [1, {"b": null}, 2147483648], "a": "x"}}
    ],
    "async": "echo",
    "steps": [{"wait": {"ms": 1}}],
    "expect": [
      {"event": "async_reply", "id": 2, "value": ["echo me", 2.5, true, null]},
      {"event": "message", "name": "executeInPelkAsync", "args": [{"int": 0}, {"string": "id 0"}]},
      {"event": "message", "name": "executeInPelkAsync", "args": [{"string": "three"}]},
      {"none": {"event": "async_call", "id": 0}}
    ]
  })json";
  const Result result = RunScenario(scenario, "--stable");
  ASSERT_EQ(result.code, 0) << (result.err.empty() ? "" : result.err[0]);
  const auto events = Events(result);
  EXPECT_EQ(Named(events, "async_call").size(), 2u);
  std::vector<json> seen;
  for (const json& e : Named(events, "message"))
    if (e["name"] == "replySeen") seen.push_back(e["args"]);
  ASSERT_EQ(seen.size(), 2u);
  // 2147483648 lies one above the int32 range and so reaches the page as a double, while the 1
  // beside it stays an int. The null inside the dictionary is kept and not dropped.
  EXPECT_EQ(seen[0], json::parse(R"([{"int":1},{"bool":true},
    {"dict":{"a":{"string":"x"},
             "z":{"list":[{"int":1},{"dict":{"b":{"null":null}}},{"double":2147483648.0}]}}}])"));
  EXPECT_EQ(seen[1], json::parse(R"([{"int":2},{"bool":true},
    {"list":[{"string":"echo me"},{"double":2.5},{"bool":true},{"null":null}]}])"));
}

}  // namespace

namespace {

// The shared-memory form of a result: read from the region by its header;
// a header that lies leaves it a plain message.
TEST_F(HostsimTest, SharedMemoryResultsAreReadFromTheRegion) {
  // The text for "big" is 80,031 bytes long: é takes two bytes, which makes 80,000, and the JSON
  // around it adds 31. The region for "lies" is not accepted as a result, so it is listed as a
  // message with its size, and the request runs into its time-out of 300 ms, within the wait of
  // 400 ms.
  const std::string scenario = R"json({
    "frames": [{"name": "main", "url": "https://app.test/"}],
    "steps": [
      {"await": {"frame": "main", "script": "s", "id": "big", "wait": false}},
      {"await": {"frame": "main", "script": "s", "id": "lies", "wait": false, "timeout_ms": 300}},
      {"message": {"frame": "main", "name": "Eval", "args": [{"string": "sendAwaitRegion('big', JSON.stringify({value: ['é'.repeat(40000), 7], type: 'array'})); sendAwaitRegion('lies', '{}', 3)"}, {"string": "u"}]}},
      {"wait": {"ms": 400}}
    ],
    "expect": [
      {"event": "await", "id": "big", "form": "shared", "outcome": "value", "type": "array",
       "bytes": 80031, "value": [{"bytes": 80000}, 7]},
      {"event": "message", "name": "EvaluateJavaScriptAwaitResult", "shared": {"bytes": 18}},
      {"event": "await", "id": "lies", "outcome": "timeout"}
    ]
  })json";
  const Result result = RunScenario(scenario, "--stable");
  // The scenario's expectations do the checking here; hostsim ends with 0 only if they all held.
  ASSERT_EQ(result.code, 0) << (result.err.empty() ? "" : result.err[0]);
}

}  // namespace

namespace {

// The await step against the product's renderer: a Promise settled by a
// timer, a rejection, a result large enough for shared memory, and one left
// pending while the frame navigates.
TEST_F(HostsimTest, AwaitStepsThroughTheProduct) {
  // The string of 70,000 characters comes as 70,028 bytes with the JSON around it and travels
  // through shared memory, while the small results come in the message's list. The fourth Promise
  // never settles, so its step must not wait; loading a new document releases its context and ends
  // it with an error, which arrives in step 5 but names step 4 as its request.
  const fs::path path = Write("scenario.json", R"json({
    "frames": [{"name": "main", "url": "https://app.test/"}],
    "steps": [
      {"await": {"frame": "main", "script": "new Promise(function (r) { setTimeout(function () { r([1, 'two']); }, 20); })"},
       "expect": [{"event": "await", "id": "await-1", "form": "list", "outcome": "value", "type": "array", "value": [1, "two"]}]},
      {"await": {"frame": "main", "script": "Promise.reject(new TypeError('bad'))"},
       "expect": [{"event": "await", "outcome": "exception", "exception": {"kind": "rejected", "name": "TypeError", "message": "bad"}}]},
      {"await": {"frame": "main", "script": "'x'.repeat(70000)"},
       "expect": [{"event": "await", "form": "shared", "outcome": "value", "type": "string", "value": {"bytes": 70000}, "bytes": 70028}]},
      {"await": {"frame": "main", "script": "new Promise(function () {})", "wait": false}},
      {"load": {"frame": "main", "url": "https://app.test/next"},
       "expect": [{"event": "await", "id": "await-4", "request_step": 4, "outcome": "error", "error": {"code": "context_released"}}]}
    ]
  })json");
  const Result result = Run(std::string("--stable --subprocess '") + PRODUCT +
                            "' '" + path.string() + "'");
  ASSERT_EQ(result.code, 0) << (result.err.empty() ? "" : result.err[0]);
}

}  // namespace

namespace {

// A scenario that says nothing of async calls answers them itself: they
// stay messages, and hostsim sends nothing.
TEST_F(HostsimTest, CallsStayMessagesUnlessTheScenarioAnswersThem) {
  // The switch is passed by hand in "args", so the page has the feature, but the scenario has none
  // of the fields that make hostsim answer. The three "none" patterns rule out that the call is
  // taken as one, that a reply is noted, and that a reply message reaches the renderer.
  const Result result = RunScenario(R"json({
    "args": ["--pelk-async-calls"],
    "frames": [{"name": "main", "url": "https://app.test/",
                "script": "sendValues('executeInPelkAsync', 1, 'x')"}],
    "expect": [
      {"event": "message", "name": "executeInPelkAsync", "args": [{"int": 1}, {"string": "x"}]},
      {"none": {"event": "async_call"}},
      {"none": {"event": "async_reply"}},
      {"none": {"event": "handled", "name": "executeInPelkAsyncReply"}}
    ]
  })json");
  ASSERT_EQ(result.code, 0) << (result.err.empty() ? "" : result.err[0]);
}

}  // namespace
