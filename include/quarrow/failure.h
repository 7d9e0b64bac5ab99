// Failure kinds. Every failure that the library, the platform layer below it and
// the programs raise is one of these: a class whose kind name and message a program
// reports. Nothing in the library catches them; a program's entry point does.
// Header-only, so that every layer can use it without depending on another.
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "quarrow/failure_kinds.h"

namespace quarrow {

class Failure : public std::exception {
public:
    Failure(std::string kindName, std::string message) : kindName_(std::move(kindName)), message_(std::move(message)) {}

    const std::string& KindName() const noexcept { return kindName_; }
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

    // The code address of the raise site, for the failure report.
    const void* RaiseAddress() const noexcept { return raiseAddress_; }
    void SetRaiseAddress(const void* address) noexcept { raiseAddress_ = address; }

    // The system's reason, where the system gave one: its error number (errno's
    // numbering, on Windows too) and the file it concerns. A caller that tells
    // causes apart (a missing file from a refused one) reads these, never the text.
    int SystemCode() const noexcept { return systemCode_; }
    const std::string& SystemPath() const noexcept { return systemPath_; }
    void SetSystemReason(int code, std::string path) {
        systemCode_ = code;
        systemPath_ = std::move(path);
    }

private:
    std::string kindName_;
    std::string message_;
    const void* raiseAddress_ = nullptr;
    int systemCode_ = 0;
    std::string systemPath_;
};

// The argument names a class, which cannot stand in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define QUARROW_FAILURE_KIND(Kind)                                                 \
    class Kind : public Failure {                                                  \
    public:                                                                        \
        explicit Kind(std::string message) : Failure(#Kind, std::move(message)) {} \
    }
// NOLINTEND(bugprone-macro-parentheses)

#define QUARROW_DECLARE_FAILURE_KIND(Kind, PythonClass) QUARROW_FAILURE_KIND(Kind);
QUARROW_FAILURE_KINDS(QUARROW_DECLARE_FAILURE_KIND)
#undef QUARROW_DECLARE_FAILURE_KIND

#undef QUARROW_FAILURE_KIND

// The message of an I/O error code, by the console's code table.
inline std::string InOutErrorMessage(int code) {
    switch (code) {
    case 2: return "File not found";
    case 3: return "Invalid filename";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 100: return "Read beyond end of file";
    case 101: return "Disk full";
    case 106: return "Invalid numeric input";
    default: return "I/O error " + std::to_string(code);
    }
}

// A console read or write failed; carries the numeric I/O error code.
class EInOutError : public Failure {
public:
    explicit EInOutError(int code) : Failure("EInOutError", InOutErrorMessage(code)), code_(code) {}
    int Code() const noexcept { return code_; }

private:
    int code_;
};

// Raises a failure of the given kind, recording the caller's code address.
template <class Kind, class... Args>
[[noreturn]] [[gnu::noinline]] void Raise(Args&&... args) {
    Kind failure(std::forward<Args>(args)...);
    failure.SetRaiseAddress(__builtin_extract_return_addr(__builtin_return_address(0)));
    throw failure;
}

// The same, with the system's error number and the file it concerns.
template <class Kind>
[[noreturn]] [[gnu::noinline]] void RaiseSystem(int code, std::string path, std::string message) {
    Kind failure(std::move(message));
    failure.SetSystemReason(code, std::move(path));
    failure.SetRaiseAddress(__builtin_extract_return_addr(__builtin_return_address(0)));
    throw failure;
}

// Standard library allocation failures become EOutOfMemory at the call site.
template <class Action>
decltype(auto) OrOutOfMemory(Action&& action) {
    try {
        return std::forward<Action>(action)();
    } catch (const std::bad_alloc&) {
        Raise<EOutOfMemory>("Out of memory");
    } catch (const std::length_error&) {
        Raise<EOutOfMemory>("Out of memory");
    }
}

}  // namespace quarrow
