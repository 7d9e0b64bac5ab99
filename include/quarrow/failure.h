// Failure kinds. Every failure that the library and its programs raise is one of
// these: a class whose kind name and message a program reports. Nothing in the
// library catches them; a program's entry point does.
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace quarrow {

class Failure : public std::exception {
public:
    Failure(std::string kindName, std::string message)
        : kindName_(std::move(kindName)), message_(std::move(message)) {}

    const std::string& KindName() const noexcept { return kindName_; }
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

    // The code address of the raise site, for the failure report.
    const void* RaiseAddress() const noexcept { return raiseAddress_; }
    void SetRaiseAddress(const void* address) noexcept { raiseAddress_ = address; }

private:
    std::string kindName_;
    std::string message_;
    const void* raiseAddress_ = nullptr;
};

#define QUARROW_FAILURE_KIND(Kind)                                              \
    class Kind : public Failure {                                               \
    public:                                                                     \
        explicit Kind(std::string message) : Failure(#Kind, std::move(message)) {} \
    }

QUARROW_FAILURE_KIND(EFOpenError);
QUARROW_FAILURE_KIND(EFCreateError);
QUARROW_FAILURE_KIND(EWriteError);
QUARROW_FAILURE_KIND(EStringListError);
QUARROW_FAILURE_KIND(ERangeError);
QUARROW_FAILURE_KIND(EOutOfMemory);
QUARROW_FAILURE_KIND(EOSError);
QUARROW_FAILURE_KIND(EWin32Error);
QUARROW_FAILURE_KIND(EUnsafePath);
QUARROW_FAILURE_KIND(ENoEntry);    // an entry that holds no data was asked for
QUARROW_FAILURE_KIND(EPackError);  // an archive the format cannot hold, or input that cannot be packed

#undef QUARROW_FAILURE_KIND

// A console read or write failed; carries the numeric I/O error code.
class EInOutError : public Failure {
public:
    explicit EInOutError(int code);
    int Code() const noexcept { return code_; }

private:
    int code_;
};

// The message of an I/O error code, by the console's code table.
std::string InOutErrorMessage(int code);

// Raises a failure of the given kind, recording the caller's code address.
template <class Kind, class... Args>
[[noreturn]] [[gnu::noinline]] void Raise(Args&&... args) {
    Kind failure(std::forward<Args>(args)...);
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
