/*
 * Tests how LocalPortForwardConfiguration checks and normalises its fields, and how
 * LocalPortForwardError and tunnelFailureMessage turn thrown exceptions into user texts.
 * Validation throws a LocalPortForwardError for the first problem it finds. validationText turns
 * that throw into an optional text, so each case fits in one table row. The error tests show the
 * mapping. The tunnel's own errors pass through unchanged, errno values such as EADDRINUSE or
 * ECONNREFUSED map to specific errors, and anything else is wrapped in the generic "The connection
 * failed: " text.
 */
#include "ssh/LocalPortForwardConfiguration.h"
#include "ssh/LocalPortForwardError.h"
#include "ssh/NetworkError.h"
#include "ssh/SSHConnectionError.h"
#include "ssh/TunnelFailureMessage.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

using namespace Qt::StringLiterals;

namespace {

// Returns the description of the LocalPortForwardError that validate throws, or nullopt when
// validate returns normally. An exception of any other type is not caught here and fails the test.
std::optional<QString> validationText(const LocalPortForwardConfiguration &configuration)
{
    try {
        configuration.validate();
    } catch (const LocalPortForwardError &error) {
        return error.errorDescription();
    }
    return std::nullopt;
}

} // namespace

TEST(LocalPortForwardConfiguration, ValidationReportsTheFirstProblem)
{
    struct Case
    {
        LocalPortForwardConfiguration configuration;
        std::optional<QString> text;
    };
    // Most rows hold several faults, so the expected text shows which check runs first: bind host,
    // then remote host, then local port, then remote port. Row two shows this: its local port 0 is
    // not reported because its remote host is empty. The bounds 1 and 65535 themselves pass.
    const Case cases[] = {
        {{u""_s, 0, u""_s, 0}, u"Local bind host can't be empty."_s},
        {{u"127.0.0.1"_s, 0, u""_s, 70000}, u"Remote host can't be empty."_s},
        {{u"127.0.0.1"_s, 0, u"db"_s, 70000}, u"Local port must be between 1 and 65535 (got 0)."_s},
        {{u"127.0.0.1"_s, 8080, u"db"_s, 70000}, u"Remote port must be between 1 and 65535 (got 70000)."_s},
        {{u"127.0.0.1"_s, -5, u"db"_s, 1}, u"Local port must be between 1 and 65535 (got -5)."_s},
        {{u"127.0.0.1"_s, 1, u"db"_s, 65535}, std::nullopt},
        // Not trimmed: spaces pass until the owner normalises.
        {{u"   "_s, 1, u"db"_s, 1}, std::nullopt},
        {LocalPortForwardConfiguration{u"   "_s, 1, u"db"_s, 1}.normalized(), u"Local bind host can't be empty."_s},
    };
    // The expected text, or "valid", is streamed so a failing row can be told apart in the output.
    for (const Case &c : cases)
        EXPECT_EQ(validationText(c.configuration), c.text) << c.text.value_or(u"valid"_s).toStdString();
}

TEST(LocalPortForwardConfiguration, NormalisingTrimsOnlyTheHosts)
{
    const LocalPortForwardConfiguration raw{u" \t[::1]\n"_s, 8080, u"  DB.internal "_s, 5432};
    const LocalPortForwardConfiguration expected{u"[::1]"_s, 8080, u"DB.internal"_s, 5432};
    EXPECT_EQ(raw.normalized(), expected);
}

// An own error comes back unchanged, EADDRINUSE becomes localPortInUse, and other errno values
// become LocalBindFailed with the system message. An unresolved host name gets the DNS-failure
// text as its detail.
TEST(LocalPortForwardError, ListenerFailuresAreSortedOut)
{
    const QString host = u"127.0.0.1"_s;
    const auto own = LocalPortForwardError::invalidHost(u"Remote host"_s);
    EXPECT_EQ(LocalPortForwardError::bindFailure(std::make_exception_ptr(own), host, 80), own);
    EXPECT_EQ(LocalPortForwardError::bindFailure(
                  std::make_exception_ptr(std::system_error(EADDRINUSE, std::generic_category())), host, 8080),
              LocalPortForwardError::localPortInUse(host, 8080));

    const auto denied = LocalPortForwardError::bindFailure(
        std::make_exception_ptr(std::system_error(EACCES, std::generic_category())), host, 80);
    EXPECT_EQ(denied.kind(), LocalPortForwardError::Kind::LocalBindFailed);
    EXPECT_EQ(denied.errorDescription(), u"Couldn't listen on 127.0.0.1:80: The connection failed: "_s
                                             + QString::fromStdString(std::generic_category().message(EACCES)));

    const auto unresolved = LocalPortForwardError::bindFailure(
        std::make_exception_ptr(NetworkError(NetworkError::Kind::UnresolvedHostName, u"Name not known"_s)),
        u"nowhere.invalid"_s, 80);
    EXPECT_EQ(unresolved.detail(), SSHConnectionError(SSHConnectionError::Kind::DnsFailure).errorDescription());
}

// ECONNREFUSED maps to the same text as a ConnectionRefused SSHConnectionError. An unknown
// std::exception gets the generic prefix before its what() text.
TEST(LocalPortForwardError, FailureTextsDescribeOrMapTheError)
{
    const auto refused = SSHConnectionError(SSHConnectionError::Kind::ConnectionRefused);
    EXPECT_EQ(tunnelFailureMessage(std::make_exception_ptr(refused)), refused.errorDescription());
    const auto own = LocalPortForwardError::localBindFailed(u"h"_s, 1, u"why."_s);
    EXPECT_EQ(tunnelFailureMessage(std::make_exception_ptr(own)), u"Couldn't listen on h:1: why."_s);
    EXPECT_EQ(tunnelFailureMessage(std::make_exception_ptr(std::system_error(ECONNREFUSED, std::generic_category()))),
              refused.errorDescription());
    EXPECT_EQ(tunnelFailureMessage(std::make_exception_ptr(std::runtime_error("odd"))),
              u"The connection failed: odd"_s);
}
