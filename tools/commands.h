// The subcommands of the tesmora tool. Each takes the arguments after its
// name and returns the process exit status: 0 all went well, 1 a file
// failed, 2 the command line was wrong.
#pragma once

int RunInfo(int argc, char** argv);
int RunConvert(int argc, char** argv);
int RunPack(int argc, char** argv);

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
