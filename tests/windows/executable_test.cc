// What Windows sees of the product's .exe: a GUI-subsystem program whose
// embedded manifest asks for the invoker's level and nothing else.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "gtest/gtest.h"
#include "tests/windows/win_test_util.h"

namespace {

// The function-local static is built on the first call and lives until the process ends, so the
// returned reference and its c_str() stay valid for both tests.
const std::wstring& ProductPath() {
  static const std::wstring path =
      wintest::ProgramFolder() + L"pelk_subprocess.exe";
  return path;
}

TEST(ExecutableTest, PeHeaderNamesTheGuiSubsystem) {
  // Binary mode matters: text mode on Windows would turn CR LF into LF and stop at a 0x1A byte, so
  // the offsets in the headers would no longer fit the string.
  std::ifstream file(ProductPath().c_str(), std::ios::binary);
  ASSERT_TRUE(file) << "pelk_subprocess.exe is not beside the test";
  const std::string image((std::istreambuf_iterator<char>(file)),
                          std::istreambuf_iterator<char>());
  ASSERT_GT(image.size(), sizeof(IMAGE_DOS_HEADER));
  IMAGE_DOS_HEADER dos;
  // Copied out rather than cast in place, since a char buffer promises no alignment for the header
  // structs.
  memcpy(&dos, image.data(), sizeof dos);
  ASSERT_EQ(dos.e_magic, IMAGE_DOS_SIGNATURE);
  // Bounds the second copy. With e_lfanew at 256 and 264 bytes of NT headers, the image must hold
  // at least 520 bytes.
  ASSERT_LE(static_cast<size_t>(dos.e_lfanew) + sizeof(IMAGE_NT_HEADERS64),
            image.size());
  IMAGE_NT_HEADERS64 nt;
  memcpy(&nt, image.data() + dos.e_lfanew, sizeof nt);
  ASSERT_EQ(nt.Signature, IMAGE_NT_SIGNATURE);
  EXPECT_EQ(nt.FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
  ASSERT_EQ(nt.OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR64_MAGIC);
  EXPECT_EQ(nt.OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

TEST(ExecutableTest, ManifestAsksForTheInvokersLevelOnly) {
  // Mapped as data, the program's code does not run and its imports are not loaded, yet the
  // resource functions accept the handle.
  HMODULE module = LoadLibraryExW(
      ProductPath().c_str(), nullptr,
      LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr) << "error " << GetLastError();
  // Resource type 24 is RT_MANIFEST.
  HRSRC resource =
      FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(resource, nullptr) << "no manifest with id 1";
  HGLOBAL loaded = LoadResource(module, resource);
  ASSERT_NE(loaded, nullptr);
  // The resource carries no terminating NUL, so its length is passed explicitly. The string is a
  // copy because LockResource points into the mapping that FreeLibrary releases.
  const std::string manifest(static_cast<const char*>(LockResource(loaded)),
                             SizeofResource(module, resource));
  FreeLibrary(module);

  EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos)
      << manifest;
  EXPECT_NE(manifest.find("uiAccess=\"false\""), std::string::npos)
      << manifest;
  // Nothing but the execution level is declared: no dependencies, no
  // compatibility or DPI settings, no files.
  std::set<std::string> elements;
  // Matches opening tags only: "</" and "<!--" fail on their second character. The capture ends at
  // the first space or bracket, so "<?xml version" gives "?xml". A prefix stays in the name and
  // would break the comparison below.
  const std::regex tag("<([A-Za-z?][A-Za-z0-9:?]*)");
  for (auto it = std::sregex_iterator(manifest.begin(), manifest.end(), tag);
       it != std::sregex_iterator(); ++it)
    elements.insert((*it)[1].str());
  const std::set<std::string> expected = {
      "?xml",     "assembly",           "trustInfo",
      "security", "requestedPrivileges", "requestedExecutionLevel"};
  EXPECT_EQ(elements, expected) << manifest;

  // Exactly one manifest resource.
  int manifests = 0;
  module = LoadLibraryExW(ProductPath().c_str(), nullptr,
                          LOAD_LIBRARY_AS_DATAFILE |
                              LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr);
  EnumResourceNamesW(
      module, MAKEINTRESOURCEW(24),
      [](HMODULE, LPCWSTR, LPWSTR, LONG_PTR count) -> BOOL {
        // A lambda that captures nothing can serve as the callback, so the counter travels through
        // the LONG_PTR argument.
        ++*reinterpret_cast<int*>(count);
        // TRUE keeps the enumeration going; FALSE would end it at the first manifest and hide a
        // second.
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&manifests));
  FreeLibrary(module);
  EXPECT_EQ(manifests, 1);
}

}  // namespace
