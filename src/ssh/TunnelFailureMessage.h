#pragma once

#include <QString>

#include <exception>

// The text a local port forward reports for a failure: the description of
// its own errors and of SSHConnectionError; anything else is mapped to an
// SSHConnectionError first and described as that.
QString tunnelFailureMessage(const std::exception_ptr &error);
