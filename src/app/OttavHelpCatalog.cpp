/*
 * Turns the fixed help sections into nested lists and maps for QML. The whole structure is rebuilt
 * on every read of sections, and the key names match the ones the header documents.
 */
#include "app/OttavHelpCatalog.h"

#include "app/OttavHelpSection.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

OttavHelpCatalog::OttavHelpCatalog(QObject *parent)
    : QObject(parent)
{
}

QVariantList OttavHelpCatalog::sections() const
{
    QVariantList sections;
    for (const OttavHelpSection &section : OttavHelpSection::sections()) {
        QVariantList items;
        // Items keep the order they have in their section, and sections keep the order of
        // OttavHelpSection::sections.
        for (const OttavHelpItem &item : section.items) {
            items.append(QVariantMap{
                {u"id"_s, item.id},
                {u"title"_s, item.title},
                {u"systemImage"_s, item.systemImage},
                {u"detail"_s, item.detail},
            });
        }
        sections.append(QVariantMap{{u"id"_s, section.id}, {u"title"_s, section.title}, {u"items"_s, items}});
    }
    return sections;
}
