// A host kit header that needs CEF: the layering check must refuse it.
#include <include/cef_values.h>
