// CefCommandLine of the stand-in: the program, then switches and arguments
// in order, each kept exactly as it would appear in argv.
#ifndef CEFSIM_RUNTIME_COMMAND_LINE_IMPL_H_
#define CEFSIM_RUNTIME_COMMAND_LINE_IMPL_H_

#include <string>
#include <vector>

#include "cefsim/runtime/absent/absent_features.h"
#include "include/cef_command_line.h"

namespace cefsim {

class CommandLineImpl : public AbsentCommandLine {
 public:
  CommandLineImpl() = default;

  // The process's own command line, which GetGlobalCommandLine gives out.
  static void SetGlobal(CefRefPtr<CommandLineImpl> command_line);
  static CefRefPtr<CommandLineImpl> Global();

  // Parses |argv| (program first).
  void InitFromArgvStrings(const std::vector<std::u16string>& argv);
  // Everything after the program, in argv form.
  std::vector<std::u16string> EntriesAfterProgram() const;

  bool IsValid() override { return true; }
  bool IsReadOnly() override { return false; }
  void InitFromArgv(int argc, const char* const* argv) override;
  void InitFromString(const CefString& command_line) override;
  void GetArgv(std::vector<CefString>& argv) override;
  CefString GetCommandLineString() override;
  CefString GetProgram() override { return program_; }
  void SetProgram(const CefString& program) override {
    program_ = program.ToString16();
  }
  bool HasSwitches() override;
  bool HasSwitch(const CefString& name) override;
  CefString GetSwitchValue(const CefString& name) override;
  void AppendSwitch(const CefString& name) override;
  void AppendSwitchWithValue(const CefString& name,
                             const CefString& value) override;
  bool HasArguments() override;
  void GetArguments(ArgumentList& arguments) override;
  void AppendArgument(const CefString& argument) override;

 private:
  struct Entry {
    bool is_switch = false;
    std::u16string name;   // switch name without "--"
    std::u16string value;  // switch value
    bool has_value = false;
    std::u16string text;   // as in argv
  };
  static Entry ParseEntry(const std::u16string& text);
  // Switches go before the first argument, as Chromium keeps them.
  void InsertSwitch(Entry entry);

  std::u16string program_;
  std::vector<Entry> entries_;

  IMPLEMENT_REFCOUNTING(CommandLineImpl);
};

}  // namespace cefsim

#endif  // CEFSIM_RUNTIME_COMMAND_LINE_IMPL_H_
