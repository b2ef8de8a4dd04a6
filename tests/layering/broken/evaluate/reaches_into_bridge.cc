// evaluate/ takes its text utilities from text/, never from bridge/.
#include "bridge/argument_record.h"
#include "text/utf16_to_utf8.h"
