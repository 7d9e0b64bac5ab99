// The failures of quarrow-pack, which reports them as "quarrow-pack: <message>".
#pragma once

#include "quarrow/failure.h"

namespace quarrow {

class EPackUsage : public Failure {
public:
    explicit EPackUsage(std::string message) : Failure("EPackUsage", std::move(message)) {}
};

}  // namespace quarrow
