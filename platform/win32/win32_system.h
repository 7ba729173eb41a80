// The win32 face of the installer's system interface: every operation of
// TSystem (platform/system.h) done by the real Windows API, with the ANSI
// ("A") calls throughout, because the package's texts are ANSI.
//
// Only functions that the Windows 95 family exports are imported; newer ones
// (the DLL search defence in setup_main.cpp) are looked up at run time.
#pragma once

#include "platform/system.h"

class TWin32System final : public TSystem {
public:
    void InitializeCom() override;
    std::string OwnPath() override;
    uint32_t PlatformId() override;
    uint32_t DriveType(const std::string& root) override;
    TLocalDate LocalDate() override;
    bool IsLeadByte(uint8_t byte) override;
    void Sleep(uint32_t milliseconds) override;

    uint32_t FileAttributes(const std::string& path) override;
    bool CreateFolder(const std::string& path) override;
    bool DeleteFile(const std::string& path) override;
    std::unique_ptr<TStream> OpenFile(const std::string& path, uint16_t mode) override;

    int MessageBox(const std::string& text, const std::string& caption, uint32_t flags) override;

    // Key paths may begin with `\` (the root's top), which the registry API
    // refuses in a sub-key name: it is dropped in the call only.
    bool RegCreateKey(TRootKey root, const std::string& keyPath) override;
    bool RegQueryValue(TRootKey root, const std::string& keyPath, const std::string& name,
                       uint32_t& type, std::string& data) override;
    bool RegSetString(TRootKey root, const std::string& keyPath, const std::string& name,
                      const std::string& value) override;

    void ShellExecute(const std::string& file) override;
    // Implemented in shell_link_win32.cpp.
    void SaveShellLink(const std::string& linkPath, const std::string& target,
                       const std::string& arguments, const std::string& workingFolder) override;
};
