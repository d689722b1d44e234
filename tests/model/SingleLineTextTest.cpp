#include "design/OttavTextInputFilter.h"
#include "keys/SSHKeyIdentity.h"
#include "records/Host.h"
#include "snippets/Snippet.h"
#include "support/HostFixtures.h"
#include "support/terminal/SnippetFixtures.h"
#include "tunnels/TunnelProfile.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

// What a field keeps of a paste: one line without controls, or (commands)
// the lines with their tabs, and no other control.
TEST(SingleLineText, AFieldKeepsTheFirstLineOrTheCommandsWithoutControls)
{
    const QString key = u"-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n-----END OPENSSH "
                        u"PRIVATE KEY-----\n"_s;
    const struct
    {
        const char *what;
        QString pasted;
        QString oneLine;
        QString commands;
    } rows[] = {
        {"plain text", u"deploy@web-01"_s, u"deploy@web-01"_s, u"deploy@web-01"_s},
        {"a private key", key, u"-----BEGIN OPENSSH PRIVATE KEY-----"_s, key},
        {"a line ended by CR LF", u"root\r\n"_s, u"root"_s, u"root\r\n"_s},
        {"leading line breaks", u"\n\r\nweb\nsecond"_s, u"web"_s, u"\n\r\nweb\nsecond"_s},
        {"^U erasing what came before", u"echo SAFE #\x15touch pwned"_s, u"echo SAFE #touch pwned"_s,
         u"echo SAFE #touch pwned"_s},
        {"tabs", u"a\tb"_s, u"ab"_s, u"a\tb"_s},
        {"NUL, escape, DEL and C1", u"a"_s + QChar(0) + u"\x1b[2J\x7f\u009b1m"_s, u"a[2J1m"_s, u"a[2J1m"_s},
        {"Unicode's line separators", u"one\u2028two\u2029three"_s, u"one"_s, u"one\u2028two\u2029three"_s},
        {"a next-line control", u"one\u0085two"_s, u"one"_s, u"onetwo"_s},
        {"line breaks only", u"\n\r\n"_s, u""_s, u"\n\r\n"_s},
        {"right-to-left and emoji stay", u"\u05E9\u05DC\u05D5\u05DD \U0001F600"_s,
         u"\u05E9\u05DC\u05D5\u05DD \U0001F600"_s, u"\u05E9\u05DC\u05D5\u05DD \U0001F600"_s},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(OttavTextInputFilter::kept(row.pasted, true), row.oneLine) << row.what;
        EXPECT_EQ(OttavTextInputFilter::kept(row.pasted, false), row.commands) << row.what;
    }
}

// A record from a file or the cloud whose single-line text holds a line
// break or a control character is refused by the read rule, naming the
// field; a snippet's commands are lines and are not.
TEST(SingleLineText, RecordsHoldingALineBreakInAOneLineFieldAreRefused)
{
    const QString pastedKey = u"-----BEGIN OPENSSH PRIVATE KEY-----\nb3Bl"_s;
    using Refusal = std::function<std::optional<QString>()>;
    Host host = testHost(1, u"web"_s);
    TunnelProfile tunnel;
    tunnel.name = u"db"_s;
    tunnel.localBindHost = u"127.0.0.1"_s;
    tunnel.remoteHost = u"db.internal"_s;
    Snippet snippet = testSnippet(1, u"List"_s, u"ls\n\tpwd\r\n"_s);
    SSHKeyIdentity identity;
    identity.name = u"Laptop"_s;
    identity.algorithm = u"ed25519"_s;
    const struct
    {
        const char *what;
        std::function<void()> change;
        Refusal refusal;
        QString said;
    } rows[] = {
        {"host name", [&] { host.name = u"a\nb"_s; }, [&] { return host.refusal(); }, u"name"_s},
        {"host address", [&] { host.hostname = u"web\x15"_s; }, [&] { return host.refusal(); }, u"host name"_s},
        {"user name", [&] { host.username = pastedKey; }, [&] { return host.refusal(); }, u"user name"_s},
        {"group", [&] { host.group = u"ops\u2028"_s; }, [&] { return host.refusal(); }, u"group"_s},
        {"tmux session name", [&] { host.tmuxSessionName = u"main\x1b"_s; }, [&] { return host.refusal(); },
         u"tmux session name"_s},
        {"tunnel name", [&] { tunnel.name = u"db\r"_s; }, [&] { return tunnel.refusal(); }, u"name"_s},
        {"tunnel local address", [&] { tunnel.localBindHost = u"127.0.0.1\n"_s; }, [&] { return tunnel.refusal(); },
         u"local address"_s},
        {"tunnel remote host", [&] { tunnel.remoteHost = u"db\u009b"_s; }, [&] { return tunnel.refusal(); },
         u"remote host"_s},
        {"snippet name", [&] { snippet.name = u"List\t"_s; }, [&] { return snippet.refusal(); }, u"name"_s},
        {"snippet folder", [&] { snippet.folder = u"a\nb"_s; }, [&] { return snippet.refusal(); }, u"folder"_s},
        {"key name", [&] { identity.name = u"Laptop\x7f"_s; }, [&] { return identity.refusal(); }, u"name"_s},
    };
    EXPECT_EQ(host.refusal(), std::nullopt);
    EXPECT_EQ(tunnel.refusal(), std::nullopt);
    EXPECT_EQ(snippet.refusal(), std::nullopt) << "commands hold lines and tabs";
    EXPECT_EQ(identity.refusal(), std::nullopt);
    for (const auto &row : rows) {
        const Host keptHost = host;
        const TunnelProfile keptTunnel = tunnel;
        const Snippet keptSnippet = snippet;
        const SSHKeyIdentity keptIdentity = identity;
        row.change();
        EXPECT_EQ(row.refusal(), u"its "_s + row.said + u" holds a line break or a control character"_s) << row.what;
        host = keptHost;
        tunnel = keptTunnel;
        snippet = keptSnippet;
        identity = keptIdentity;
    }
    host.tags = {u"prod"_s, u"eu\nwest"_s};
    EXPECT_EQ(host.refusal(), u"one of its tags holds a line break or a control character"_s);
}
