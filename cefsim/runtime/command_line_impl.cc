/*
 * Holds a command line as a program string plus a list of entries, and converts it to and from
 * argv lists and a single string. The other two ways of filling it first build a list of UTF-16
 * strings, which InitFromArgvStrings then parses entry by entry. Queries scan the entries in
 * order. One process-wide slot holds the instance that GetGlobalCommandLine gives out.
 */
#include "cefsim/runtime/command_line_impl.h"

namespace cefsim {

CommandLineImpl::Entry CommandLineImpl::ParseEntry(const std::u16string& text) {
  Entry e;
  e.text = text;
  // A bare "--" is too short to be a switch and stays an argument, as does "-x". Only the first
  // "=" splits: "--a=b=c" gives the name "a" and the value "b=c".
  if (text.size() > 2 && text[0] == u'-' && text[1] == u'-') {
    e.is_switch = true;
    const size_t eq = text.find(u'=');
    if (eq == std::u16string::npos) {
      e.name = text.substr(2);
    } else {
      e.name = text.substr(2, eq - 2);
      e.value = text.substr(eq + 1);
      e.has_value = true;
    }
  }
  return e;
}

void CommandLineImpl::InitFromArgvStrings(
    const std::vector<std::u16string>& argv) {
  // Old contents go first, so an empty |argv| leaves neither program nor entries.
  program_.clear();
  entries_.clear();
  if (argv.empty())
    return;
  program_ = argv[0];
  for (size_t i = 1; i < argv.size(); ++i)
    entries_.push_back(ParseEntry(argv[i]));
}

std::vector<std::u16string> CommandLineImpl::EntriesAfterProgram() const {
  std::vector<std::u16string> out;
  for (const auto& e : entries_)
    out.push_back(e.text);
  return out;
}

void CommandLineImpl::InitFromArgv(int argc, const char* const* argv) {
  std::vector<std::u16string> list;
  for (int i = 0; i < argc; ++i)
    list.push_back(CefString(argv[i]).ToString16());
  InitFromArgvStrings(list);
}

void CommandLineImpl::InitFromString(const CefString& command_line) {
  // Whitespace separates entries; double quotes group.
  std::vector<std::u16string> list;
  std::u16string current;
  // |any| tells an empty but quoted entry from no entry at all: a "" b gives three entries, while
  // a run of spaces adds none. The quotes themselves are dropped, so --x="a b" is read as --x=a b.
  bool quoted = false, any = false;
  for (char16_t c : command_line.ToString16()) {
    if (c == u'"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && (c == u' ' || c == u'\t')) {
      if (any)
        list.push_back(current);
      current.clear();
      any = false;
    } else {
      current.push_back(c);
      any = true;
    }
  }
  // The last entry has no separator after it; an unclosed quote also ends here, with the text.
  if (any)
    list.push_back(current);
  InitFromArgvStrings(list);
}

void CommandLineImpl::GetArgv(std::vector<CefString>& argv) {
  argv.clear();
  argv.push_back(program_);
  for (const auto& e : entries_)
    argv.push_back(e.text);
}

CefString CommandLineImpl::GetCommandLineString() {
  std::u16string out;
  auto add = [&out](const std::u16string& s) {
    if (!out.empty())
      out.push_back(u' ');
    // An entry with a space is wrapped in quotes, since InitFromString would split it at a bare
    // space.
    if (s.find(u' ') != std::u16string::npos)
      out += u"\"" + s + u"\"";
    else
      out += s;
  };
  add(program_);
  for (const auto& e : entries_)
    add(e.text);
  return out;
}

bool CommandLineImpl::HasSwitches() {
  for (const auto& e : entries_)
    if (e.is_switch)
      return true;
  return false;
}

bool CommandLineImpl::HasSwitch(const CefString& name) {
  const std::u16string n = name.ToString16();
  for (const auto& e : entries_)
    if (e.is_switch && e.name == n)
      return true;
  return false;
}

CefString CommandLineImpl::GetSwitchValue(const CefString& name) {
  // The last occurrence wins, as in Chromium.
  const std::u16string n = name.ToString16();
  // Each match overwrites the one before, so a later switch without a value clears an earlier one:
  // --a=1 --a gives an empty string.
  std::u16string value;
  for (const auto& e : entries_)
    if (e.is_switch && e.name == n)
      value = e.value;
  return value;
}

void CommandLineImpl::InsertSwitch(Entry entry) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (!it->is_switch) {
      // Switches keep the order in which they were added: --a x becomes --a --b x. The insertion
      // invalidates |it|, so the loop has to end here.
      entries_.insert(it, std::move(entry));
      return;
    }
  }
  entries_.push_back(std::move(entry));
}

void CommandLineImpl::AppendSwitch(const CefString& name) {
  Entry e;
  e.is_switch = true;
  e.name = name.ToString16();
  e.text = u"--" + e.name;
  InsertSwitch(std::move(e));
}

void CommandLineImpl::AppendSwitchWithValue(const CefString& name,
                                            const CefString& value) {
  Entry e;
  e.is_switch = true;
  e.name = name.ToString16();
  e.value = value.ToString16();
  e.has_value = true;
  e.text = u"--" + e.name + u"=" + e.value;
  InsertSwitch(std::move(e));
}

bool CommandLineImpl::HasArguments() {
  for (const auto& e : entries_)
    if (!e.is_switch)
      return true;
  return false;
}

void CommandLineImpl::GetArguments(ArgumentList& arguments) {
  arguments.clear();
  for (const auto& e : entries_)
    if (!e.is_switch)
      arguments.push_back(e.text);
}

void CommandLineImpl::AppendArgument(const CefString& argument) {
  // The text is not parsed, so even one that begins with "--" counts as an argument here.
  Entry e;
  e.text = argument.ToString16();
  entries_.push_back(std::move(e));
}

namespace {
// Made on first use. The slot holds a reference, so the global command line lives at least until
// another one replaces it.
CefRefPtr<CommandLineImpl>& GlobalSlot() {
  static CefRefPtr<CommandLineImpl> global;
  return global;
}
}  // namespace

void CommandLineImpl::SetGlobal(CefRefPtr<CommandLineImpl> command_line) {
  GlobalSlot() = command_line;
}

CefRefPtr<CommandLineImpl> CommandLineImpl::Global() {
  return GlobalSlot();
}

}  // namespace cefsim

CefRefPtr<CefCommandLine> CefCommandLine::CreateCommandLine() {
  return new cefsim::CommandLineImpl();
}

CefRefPtr<CefCommandLine> CefCommandLine::GetGlobalCommandLine() {
  return cefsim::CommandLineImpl::Global();
}
