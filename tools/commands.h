// The subcommands of the tesmora tool. Each takes its parsed options and
// returns the process exit status (tools/options.h).
#pragma once

#include "options.h"

int RunInfo(const Options& options);
int RunConvert(const Options& options);
int RunPack(const Options& options);
