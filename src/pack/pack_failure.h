// The failures of quarrow-pack, which reports them as "quarrow-pack: <message>".
#pragma once

#include "platform/failure.h"

namespace quarrow {

class EPackUsage : public Failure {
public:
    explicit EPackUsage(std::string message) : Failure("EPackUsage", std::move(message)) {}
};

class EPackError : public Failure {
public:
    explicit EPackError(std::string message) : Failure("EPackError", std::move(message)) {}
};

}  // namespace quarrow
