// For tests only, never for users: a way to stop the tool at a known moment,
// so a test can act then (send a signal, remove a folder) without guessing
// times. With TESMORA_TEST_HOLD="POINT:N:FILE" in the environment, the thread
// that passes POINT for the Nth time creates FILE, then waits there until FILE
// is removed (on POSIX also until the process that started the tool is gone,
// so a test that dies leaves no tool waiting). FILE is taken as it is given
// (a plain ASCII name on Windows). Unset, nothing waits.
// The points:
//   temp-written  an output's temporary file is written but not yet closed
//                 and moved into place
//   file-done     a file of a batch is done and reported
#pragma once

void TestHoldPoint(const char* point);
