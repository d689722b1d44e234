#include "sftp/SFTPBreadcrumb.h"

using namespace Qt::StringLiterals;

QList<SFTPBreadcrumb> SFTPBreadcrumb::of(const QByteArray &currentPath)
{
    QList<SFTPBreadcrumb> crumbs{{"/", u"/"_s}};
    QByteArray accumulated;
    for (const QByteArray &piece : currentPath.split('/')) {
        if (piece.isEmpty())
            continue;
        accumulated += '/' + piece;
        crumbs.append({accumulated, QString::fromUtf8(piece)});
    }
    return crumbs;
}
