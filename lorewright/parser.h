// The parser: comments, blank lines, title lines and their bodies, read
// into the model; with reports asked for, the checks of each title line
// too.
#pragma once

#include "input.h"
#include "model.h"
#include "reports.h"

// Every line of the input from the reader's place on.
void parseEncyclopedia(INPUT &in, ENCYCLOPEDIA &lore, REPORTS &reports);
