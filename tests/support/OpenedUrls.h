#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Takes the app's requests to open web and mail links for as long as it
// lives, so a test sees what would have opened and no browser starts.
class OpenedUrls : public QObject
{
    Q_OBJECT

public:
    OpenedUrls();
    ~OpenedUrls() override;

    const QList<QUrl> &urls() const { return m_urls; }

public Q_SLOTS:
    void open(const QUrl &url) { m_urls.append(url); }

private:
    QList<QUrl> m_urls;
};
