// Stand-in for CEF: symbol visibility of the runtime library's C entry points.
#ifndef CEFSIM_INCLUDE_INTERNAL_CEF_EXPORT_H_
#define CEFSIM_INCLUDE_INTERNAL_CEF_EXPORT_H_

#if defined(_WIN32)
#define CEF_CALLBACK __stdcall
#else
#define CEF_CALLBACK
#endif

// mingw exports every symbol of a DLL that marks none, and links imports
// through the import library, so no dllexport/dllimport dance is needed.
#if defined(_WIN32)
#define CEF_EXPORT
#else
#define CEF_EXPORT __attribute__((visibility("default")))
#endif

#endif  // CEFSIM_INCLUDE_INTERNAL_CEF_EXPORT_H_
