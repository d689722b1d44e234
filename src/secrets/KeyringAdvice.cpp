/*
 * Turns a keyring probe finding into the sentence that tells a person what is missing and what to
 * do about it. A finding that needs no advice gives an empty string, which callers can test with
 * isEmpty.
 */
#include "secrets/KeyringAdvice.h"

using namespace Qt::StringLiterals;
using Finding = SecretServiceProbe::Finding;

QString KeyringAdvice::text(Finding finding)
{
    switch (finding) {
    case Finding::NoSessionBus:
        return u"Passwords and keys are kept only in the system keyring, which Ottavel reaches through the "
               u"desktop session\u2019s message bus, and it was started without one. Start it from your "
               u"desktop; on a machine without one, README\u2019s \u201cSystem keyring\u201d section shows how "
               u"to run it with a keyring of its own."_s;
    case Finding::NoSecretService:
        return u"Passwords and keys are kept only in the system keyring, and no keyring service is running. "
               u"Install one that offers the Secret Service (GNOME Keyring, or KeePassXC with its Secret "
               u"Service turned on), then start Ottavel again."_s;
    case Finding::NoDefaultKeyring:
        return u"There is no keyring yet: saving a password or key asks you to choose a password for a new "
               u"keyring. Choose one there to keep your secrets; when that window is cancelled, nothing is "
               u"saved."_s;
    // Ready needs no advice and Unknown has none to give. Both leave the switch and return the
    // empty string below.
    case Finding::Ready:
    case Finding::Unknown:
        break;
    }
    return {};
}
