// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>

/// The one error class of the platform layer: a failed file, clipboard or text-area operation.
/// Its message, UTF-8, is the text that the user is shown.
class PlatformError : public std::runtime_error {
public:
    explicit PlatformError(const std::string& message) : std::runtime_error(message) {}

    std::string message() const { return what(); }
};

/// The error of a text that a text area cannot take.
inline PlatformError memoCapacityError() { return PlatformError("Text exceeds memo capacity"); }
