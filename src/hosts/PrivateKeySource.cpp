/*
 * Maps the two key-source cases to their raw strings and to the titles of the editor's picker;
 * fromRawValue goes through the shared lookup, and allCases gives the cases in a fixed order.
 */
#include "hosts/PrivateKeySource.h"

#include "common/RawValueLookup.h"

using namespace Qt::StringLiterals;

QString PrivateKeySource::rawValue() const
{
    switch (m_case) {
    case perHost:
        return u"perHost"_s;
    case savedKey:
        return u"savedKey"_s;
    }
    // Reached only if m_case holds a value outside the enum.
    Q_UNREACHABLE();
    return {};
}

QString PrivateKeySource::title() const
{
    switch (m_case) {
    case perHost:
        return u"Paste key for this host"_s;
    case savedKey:
        return u"Use saved key"_s;
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<PrivateKeySource> PrivateKeySource::fromRawValue(const QString &raw)
{
    return caseWithRawValue<PrivateKeySource>(raw);
}

const QList<PrivateKeySource> &PrivateKeySource::allCases()
{
    // Built once on first call; every caller gets the same list.
    static const QList<PrivateKeySource> cases{perHost, savedKey};
    return cases;
}
