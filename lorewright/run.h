// The run: the input read and checked, the outputs named and opened, the
// encyclopedia parsed and written, and every output put in place, or none.
#pragma once

#include "options.h"

// The exit statuses, each told as the byte it ends as (255 for -1).
enum STATUS
{
    STATUS_DONE = 0,
    STATUS_REFUSED = -1,       // the arguments, or an input that cannot be read, is refused, or changed
    STATUS_SOURCE = -2,        // a source output (or the report) could not be opened or written
    STATUS_HEADER = -3,        // a header output could not be
    STATUS_NO_MEMORY = -4,
    STATUS_NOT_TOLD = -5,      // a message could not be written
    STATUS_STRICT = -6         // --strict, and a problem was reported: nothing put in place
};

// Messages go to standard error.  `invocation` is the program's name as
// the banners tell it.  Everything the run takes is given back before it
// returns.
int lorewright_run(const OPTIONS &options, const char *invocation);
