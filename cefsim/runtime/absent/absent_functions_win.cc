// Windows-only parts of the library that the stand-in does not implement
// (see absent_functions.cc): the modal loop flag of a browser process.
#include "include/cef_app.h"

void CefSetOSModalLoop(bool osModalLoop) {}
