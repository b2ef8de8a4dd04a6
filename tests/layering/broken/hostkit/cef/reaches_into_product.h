// The CEF side may include CEF, never the product.
#include "include/cef_values.h"
#include "evaluate/hand_off_result.h"
