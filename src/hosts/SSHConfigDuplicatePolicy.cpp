/*
 * Describes the three ways an SSH config import treats a selected entry whose alias matches a
 * saved host's name: its raw value, the picker title, the Duplicates section's footer and the note
 * on each clashing entry. These methods only give text; the policy itself is applied elsewhere.
 */
#include "hosts/SSHConfigDuplicatePolicy.h"

#include "common/RawValueLookup.h"

using namespace Qt::StringLiterals;

QString SSHConfigDuplicatePolicy::rawValue() const
{
    switch (m_case) {
    case skip:
        return u"skip"_s;
    case replace:
        return u"replace"_s;
    case createCopy:
        return u"createCopy"_s;
    }
    Q_UNREACHABLE();
    return {};
}

QString SSHConfigDuplicatePolicy::title() const
{
    switch (m_case) {
    case skip:
        return u"Skip duplicates"_s;
    case replace:
        return u"Replace existing"_s;
    case createCopy:
        return u"Create copies"_s;
    }
    Q_UNREACHABLE();
    return {};
}

// Speaks of the policy as a whole, while entryNote speaks of one clashing entry under it.
QString SSHConfigDuplicatePolicy::footer() const
{
    switch (m_case) {
    case skip:
        return u"Selected entries whose Host alias matches an existing Ottavel host name will not be imported."_s;
    case replace:
        // This text states that matching hosts keep favorite, group and tmux settings while
        // credentials and trusted host keys are cleared, so the code that applies replace has to
        // match it.
        return u"Matching hosts keep their favorite/group/tmux settings, but connection details replace the old values. Existing credentials and trusted host keys are cleared for safety."_s;
    case createCopy:
        return u"Matching entries are imported with a numbered name, leaving the existing host untouched."_s;
    }
    Q_UNREACHABLE();
    return {};
}

// Shown only on an entry that clashes; the skip text also points to choosing another policy.
QString SSHConfigDuplicatePolicy::entryNote() const
{
    switch (m_case) {
    case skip:
        return u"This selected entry will be skipped unless you choose another duplicate policy."_s;
    case replace:
        return u"This selected entry will replace the existing host with the same name."_s;
    case createCopy:
        return u"This selected entry will be imported with a numbered copy name."_s;
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<SSHConfigDuplicatePolicy> SSHConfigDuplicatePolicy::fromRawValue(const QString &raw)
{
    return caseWithRawValue<SSHConfigDuplicatePolicy>(raw);
}

const QList<SSHConfigDuplicatePolicy> &SSHConfigDuplicatePolicy::allCases()
{
    // Built once on first call; the cases stay in this order for every caller.
    static const QList<SSHConfigDuplicatePolicy> cases{skip, replace, createCopy};
    return cases;
}
