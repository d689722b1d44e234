/*
 * Gives each host list display mode its stored raw text and its picker title, and turns raw text
 * back into a mode through caseWithRawValue.
 */
#include "hosts/HostListDisplayMode.h"

#include "common/RawValueLookup.h"

using namespace Qt::StringLiterals;

QString HostListDisplayMode::rawValue() const
{
    switch (m_case) {
    case organized:
        return u"organized"_s;
    case recent:
        return u"recent"_s;
    }
    Q_UNREACHABLE();
    return {};
}

QString HostListDisplayMode::title() const
{
    switch (m_case) {
    case organized:
        return u"Organized"_s;
    case recent:
        return u"Recent"_s;
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<HostListDisplayMode> HostListDisplayMode::fromRawValue(const QString &raw)
{
    return caseWithRawValue<HostListDisplayMode>(raw);
}

const QList<HostListDisplayMode> &HostListDisplayMode::allCases()
{
    // Built on the first call and returned by reference; displayModes lists the picker's segments
    // in this order.
    static const QList<HostListDisplayMode> cases{organized, recent};
    return cases;
}
