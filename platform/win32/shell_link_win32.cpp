// TWin32System::SaveShellLink: a .lnk file written by the system's own shell
// link object through COM. The installer writes no byte of the file itself.
//
// The object is created for IUnknown and then asked for IShellLinkA and
// IPersistFile, so that a missing interface is told apart from a missing
// object: the first is EIntfCastError, the second EOleSysError with the
// system's text for the failure code.
#include "platform/win32/win32_system.h"

#include <string>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

namespace {
// The class and interface ids of the shell link object, written out here so
// that no GUID library is linked into the stub.
constexpr GUID kClsidShellLink = {0x00021401, 0x0000, 0x0000,
                                  {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kIidIUnknown = {0x00000000, 0x0000, 0x0000,
                               {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kIidShellLinkA = {0x000214EE, 0x0000, 0x0000,
                                 {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kIidPersistFile = {0x0000010B, 0x0000, 0x0000,
                                  {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Creation contexts: in-process or local server, whichever the system has.
constexpr DWORD kContext = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER;
static_assert(kContext == 5);

// Releases an interface on every way out.
template <class I> struct TIntf {
    I* p = nullptr;
    ~TIntf() {
        if (p) p->Release();
    }
    void** Out() { return reinterpret_cast<void**>(&p); }
};

// The system's text for a COM failure code, without the trailing line end
// and full stop that FormatMessage gives it (the top-level error handler
// adds its own); "OLE error %08X" when the system has none.
std::string OleErrorText(HRESULT hr) {
    char buffer[512];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             static_cast<DWORD>(hr), 0, buffer, sizeof buffer, nullptr);
    while (n > 0 && (static_cast<unsigned char>(buffer[n - 1]) <= ' ' || buffer[n - 1] == '.'))
        --n;
    if (n > 0) return std::string(buffer, n);
    static const char* digits = "0123456789ABCDEF";
    std::string text = "OLE error ";
    for (int shift = 28; shift >= 0; shift -= 4)
        text += digits[(static_cast<DWORD>(hr) >> shift) & 15];
    return text;
}

// The link path as UTF-16 through the ANSI code page, as IPersistFile wants it.
std::wstring Wide(const std::string& text) {
    const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(n > 0 ? n : 1, L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), n);
    return wide;
}
} // namespace

void TWin32System::SaveShellLink(const std::string& linkPath, const std::string& target,
                                 const std::string& arguments, const std::string& workingFolder) {
    TIntf<IUnknown> object;
    const HRESULT hr = CoCreateInstance(kClsidShellLink, nullptr, kContext, kIidIUnknown,
                                        object.Out());
    if (FAILED(hr)) throw EOleSysError(OleErrorText(hr));

    TIntf<IShellLinkA> link;
    TIntf<IPersistFile> file;
    if (FAILED(object.p->QueryInterface(kIidShellLinkA, link.Out())) ||
        FAILED(object.p->QueryInterface(kIidPersistFile, file.Out())))
        throw EIntfCastError(msg::InterfaceNotSupported);

    // The results of the setters and of Save are not examined: a link that
    // cannot be written is not a failure of the run.
    link.p->SetArguments(arguments.c_str());
    link.p->SetPath(target.c_str());
    link.p->SetWorkingDirectory(workingFolder.c_str());
    file.p->Save(Wide(linkPath).c_str(), FALSE);
}
