// A stand-in file that reaches into the product: the layering check must
// refuse it.
#include "bridge/script_handler.h"
