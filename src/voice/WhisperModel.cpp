/*
 * Keeps each model's stored id and its size-labelled display name in one switch, so the two
 * lookups cannot drift apart; fromRawValue hands the search to the shared raw-value lookup.
 */
#include "voice/WhisperModel.h"

#include "common/RawValueLookup.h"

using namespace Qt::StringLiterals;

namespace {

struct ModelTexts
{
    QString rawValue;
    QString displayName;
};

ModelTexts textsOf(WhisperModel::Case model)
{
    switch (model) {
    case WhisperModel::tiny:
        return {u"tiny"_s, u"Tiny (~75 MB)"_s};
    case WhisperModel::base:
        return {u"base"_s, u"Base (~145 MB)"_s};
    case WhisperModel::small:
        return {u"small"_s, u"Small (~470 MB)"_s};
    case WhisperModel::medium:
        return {u"medium"_s, u"Medium (~1.5 GB)"_s};
    case WhisperModel::turbo:
        // This case's id differs from its case name, and that id string is what the setting
        // stores.
        return {u"large-v3-v20240930_turbo"_s, u"Large v3 Turbo (~1 GB)"_s};
    case WhisperModel::largeV3:
        return {u"large-v3"_s, u"Large v3 (~3 GB)"_s};
    }
    // The empty return only keeps compilers from warning about a missing return.
    Q_UNREACHABLE();
    return {};
}

} // namespace

QString WhisperModel::rawValue() const
{
    return textsOf(m_case).rawValue;
}

QString WhisperModel::displayName() const
{
    return textsOf(m_case).displayName;
}

std::optional<WhisperModel> WhisperModel::fromRawValue(const QString &raw)
{
    return caseWithRawValue<WhisperModel>(raw);
}

const QList<WhisperModel> &WhisperModel::allCases()
{
    // This is picker order, smallest to largest, except that turbo comes before largeV3.
    static const QList<WhisperModel> cases{tiny, base, small, medium, turbo, largeV3};
    return cases;
}
