// The installer's entry: one whole install run over a system face.
#pragma once

#include "platform/system.h"

// Runs the installer from start-up to completion: reads the setup package
// from the file at sys.OwnPath(), asks, installs, reports. Returns the
// process exit code: 0 after a normal end, a cancellation or a run with
// reported errors; 1 after the top-level error handler has shown its box.
int RunInstaller(TSystem& sys);
