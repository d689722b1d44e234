/*
 * Maps the two sign-in cases to their raw text and back through the shared raw-value lookup, and
 * hashes a method by that text.
 */
#include "records/AuthMethod.h"

#include "common/RawValueLookup.h"

#include <QHash>

using namespace Qt::StringLiterals;

QString AuthMethod::rawValue() const
{
    switch (m_case) {
    case password:
        return u"password"_s;
    case privateKey:
        return u"privateKey"_s;
    }
    // The switch covers both cases, so control cannot get here; the return only satisfies
    // compilers that want one.
    Q_UNREACHABLE();
    return {};
}

std::optional<AuthMethod> AuthMethod::fromRawValue(const QString &raw)
{
    return caseWithRawValue<AuthMethod>(raw);
}

const QList<AuthMethod> &AuthMethod::allCases()
{
    static const QList<AuthMethod> cases{password, privateKey};
    return cases;
}

size_t qHash(AuthMethod method, size_t seed)
{
    return qHash(method.rawValue(), seed);
}
