// The platform's exception classes: the root `Exception` carrying a message,
// and the failures of streams, memory, conversions, files and the registry.
//
// Every class names itself through ClassName() so that the installer's
// top-level error handler can say what kind of failure ended the run.
#pragma once

#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    virtual const char* ClassName() const noexcept { return "Exception"; }

    std::string Message;
};

// Declares an exception class derived from Base whose ClassName is its own name.
#define DECLARE_EXCEPTION_CLASS(Name, Base)                                    \
    class Name : public Base {                                                 \
    public:                                                                    \
        using Base::Base;                                                      \
        const char* ClassName() const noexcept override { return #Name; }      \
    }

DECLARE_EXCEPTION_CLASS(EStreamError, Exception);
DECLARE_EXCEPTION_CLASS(EReadError, EStreamError);   // "Stream read error"
DECLARE_EXCEPTION_CLASS(EWriteError, EStreamError);  // "Stream write error"
DECLARE_EXCEPTION_CLASS(EFCreateError, EStreamError); // "Cannot create file %s"
DECLARE_EXCEPTION_CLASS(EFOpenError, EStreamError);  // "Cannot open file %s"
DECLARE_EXCEPTION_CLASS(EOutOfMemory, Exception);    // "Out of memory"
DECLARE_EXCEPTION_CLASS(EConvertError, Exception);   // "'%s' is not a valid integer value"
DECLARE_EXCEPTION_CLASS(EInOutError, Exception);     // "File access denied", "I/O error %d"
DECLARE_EXCEPTION_CLASS(ERegistryException, Exception); // "Failed to set data for '%s'"
DECLARE_EXCEPTION_CLASS(EIntfCastError, Exception);  // "Interface not supported"
DECLARE_EXCEPTION_CLASS(EOleSysError, Exception);    // a COM failure

// The fixed texts of the platform's failures.
namespace msg {
inline constexpr const char* StreamRead = "Stream read error";
inline constexpr const char* StreamWrite = "Stream write error";
inline constexpr const char* OutOfMemory = "Out of memory";
inline constexpr const char* InterfaceNotSupported = "Interface not supported";
std::string CannotCreateFile(const std::string& path);   // "Cannot create file %s"
std::string CannotOpenFile(const std::string& path);     // "Cannot open file %s"
std::string NotValidInteger(const std::string& text);    // "'%s' is not a valid integer value"
std::string InvalidDataType(const std::string& name);    // "Invalid data type for '%s'"
std::string FailedToSetData(const std::string& name);    // "Failed to set data for '%s'"
std::string IoError(int code);                           // "I/O error %d", or the named ones
} // namespace msg
