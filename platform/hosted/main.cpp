// setup: the installer on a Linux host, installing into a Windows machine
// kept in the folder SETUP_MACHINE (see hosted_config.h). Like the Windows
// installer it takes no arguments: the package appended to this file says
// what to do.
#include <cstdio>

#include "platform/hosted/hosted_system.h"
#include "setup/installer.h"

int main() {
    try {
        THostedSystem system(THostedConfig::FromEnvironment("/proc/self/exe"));
        return RunInstaller(system);
    } catch (const Exception& e) {
        std::fprintf(stderr, "setup: %s\n", e.Message.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "setup: %s\n", e.what());
    }
    return 1;
}
