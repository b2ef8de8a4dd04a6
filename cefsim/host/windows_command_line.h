// Building Windows command lines that CommandLineToArgvW reads back exactly.
#ifndef CEFSIM_HOST_WINDOWS_COMMAND_LINE_H_
#define CEFSIM_HOST_WINDOWS_COMMAND_LINE_H_

#include <string>

namespace cefsim {

// UTF-8 to UTF-16.
std::wstring Widen(const std::string& utf8);

// Appends |arg| to |line|, quoted where needed so that CommandLineToArgvW
// gives it back unchanged, with a space before it unless |line| is empty.
void AppendQuoted(const std::wstring& arg, std::wstring* line);

}  // namespace cefsim

#endif  // CEFSIM_HOST_WINDOWS_COMMAND_LINE_H_
