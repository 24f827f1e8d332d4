// The index of the tables (--index): a header that declares the lookups,
// a source that defines them.
#pragma once

#include "model.h"
#include "options.h"
#include "output.h"

#include <string>

void writeIndexHeader(OUTPUT &header, const std::string &name, const char *invocation, const OPTIONS &options);
void writeIndexSource(OUTPUT &source, const std::string &name, const char *invocation, const std::string &included,
                      const std::string &headername,
                      const ENCYCLOPEDIA &lore, const OPTIONS &options);
