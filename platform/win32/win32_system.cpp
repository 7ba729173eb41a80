#include "platform/win32/win32_system.h"

#include "platform/file_stream.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

// windows.h maps these names to their A/W variants; our methods carry the
// plain names, and we call the A functions by their full names anyway.
#undef DeleteFile
#undef MessageBox
#undef RegCreateKey
#undef RegQueryValue
#undef ShellExecute

// The run asks GetVersionExA for the 148-byte ANSI version record.
static_assert(sizeof(OSVERSIONINFOA) == 148);

namespace {
HKEY RootHandle(TRootKey root) {
    return root == TRootKey::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

const char* SubKey(const std::string& keyPath) {
    return keyPath.c_str() + (!keyPath.empty() && keyPath[0] == '\\' ? 1 : 0);
}

// Closes a registry key on every way out.
struct TKeyHolder {
    HKEY key = nullptr;
    ~TKeyHolder() {
        if (key) RegCloseKey(key);
    }
};
} // namespace

void TWin32System::InitializeCom() { CoInitialize(nullptr); }

std::string TWin32System::OwnPath() {
    // The path may be longer than MAX_PATH; a full buffer means it was cut,
    // which the Windows 95 family reports without an error code.
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size() || path.size() >= 32768) {
            path.resize(n < path.size() ? n : path.size());
            return path;
        }
        path.resize(path.size() * 2);
    }
}

uint32_t TWin32System::PlatformId() {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info)) return 0;
    return info.dwPlatformId;
}

uint32_t TWin32System::DriveType(const std::string& root) { return GetDriveTypeA(root.c_str()); }

TLocalDate TWin32System::LocalDate() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return TLocalDate{t.wYear, t.wMonth, t.wDay};
}

bool TWin32System::IsLeadByte(uint8_t byte) { return IsDBCSLeadByte(byte) != 0; }

void TWin32System::Sleep(uint32_t milliseconds) { ::Sleep(milliseconds); }

uint32_t TWin32System::FileAttributes(const std::string& path) {
    return GetFileAttributesA(path.c_str());
}

bool TWin32System::CreateFolder(const std::string& path) {
    return CreateDirectoryA(path.c_str(), nullptr) != 0;
}

bool TWin32System::DeleteFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

std::unique_ptr<TStream> TWin32System::OpenFile(const std::string& path, uint16_t mode) {
    return std::make_unique<TFileStream>(path, mode);
}

int TWin32System::MessageBox(const std::string& text, const std::string& caption,
                             uint32_t flags) {
    return MessageBoxA(nullptr, text.c_str(), caption.c_str(), flags);
}

bool TWin32System::RegCreateKey(TRootKey root, const std::string& keyPath) {
    TKeyHolder k;
    DWORD disposition;
    return RegCreateKeyExA(RootHandle(root), SubKey(keyPath), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_ALL_ACCESS, nullptr, &k.key, &disposition) == ERROR_SUCCESS;
}

bool TWin32System::RegQueryValue(TRootKey root, const std::string& keyPath,
                                 const std::string& name, uint32_t& type, std::string& data) {
    // Reading needs no more than query rights; asking for full access would
    // turn every read under HKEY_LOCAL_MACHINE by a limited user into
    // "no value", and so into the default folders.
    TKeyHolder k;
    if (RegOpenKeyExA(RootHandle(root), SubKey(keyPath), 0, KEY_QUERY_VALUE, &k.key) !=
        ERROR_SUCCESS)
        return false;
    // Ask for the size, then read; a value that grows in between is asked
    // for again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD kind = 0, size = 0;
        if (RegQueryValueExA(k.key, name.c_str(), nullptr, &kind, nullptr, &size) != ERROR_SUCCESS)
            return false;
        std::string buffer(size, '\0');
        const LONG r = RegQueryValueExA(k.key, name.c_str(), nullptr, &kind,
                                        reinterpret_cast<BYTE*>(buffer.data()), &size);
        if (r == ERROR_MORE_DATA) continue;
        if (r != ERROR_SUCCESS) return false;
        buffer.resize(size < buffer.size() ? size : buffer.size());
        // A text ends at its first zero (the terminator, when it was stored).
        if (kind == REG_SZ || kind == REG_EXPAND_SZ) {
            const size_t end = buffer.find('\0');
            if (end != std::string::npos) buffer.resize(end);
        }
        type = kind;
        data = std::move(buffer);
        return true;
    }
    return false;
}

bool TWin32System::RegSetString(TRootKey root, const std::string& keyPath,
                                const std::string& name, const std::string& value) {
    TKeyHolder k;
    DWORD disposition;
    if (RegCreateKeyExA(RootHandle(root), SubKey(keyPath), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, &k.key, &disposition) != ERROR_SUCCESS)
        return false;
    return RegSetValueExA(k.key, name.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

void TWin32System::ShellExecute(const std::string& file) {
    ShellExecuteA(nullptr, nullptr, file.c_str(), nullptr, nullptr, SW_SHOW);
}
