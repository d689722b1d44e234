#pragma once

#include "platform/UserPresence.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

// User presence confirmed in the app itself: each request becomes the
// current question (`reason`) that a confirmation prompt of the app shows
// while `isAsking`, one request at a time in the order they came. The prompt
// answers with answer() or dismiss().
//
// Lives on the main thread with the prompt. Requests from that thread answer
// NotInteractive at once, since their caller would block the very thread that
// must show the prompt; readers on the main thread use
// KeychainSecrets::readAsync instead. Requests still open when the object is
// destroyed are cancelled.
class InAppUserPresence : public QObject, public UserPresence
{
    Q_OBJECT
    /// True while a question waits for the person's answer.
    Q_PROPERTY(bool isAsking READ isAsking NOTIFY isAskingChanged)
    /// The reason text of the current question, as the reader gave it.
    Q_PROPERTY(QString reason READ reason NOTIFY reasonChanged)

public:
    explicit InAppUserPresence(QObject *parent = nullptr);
    ~InAppUserPresence() override;

    void requestConfirmation(const QString &reason, std::function<void(Answer)> reply) override;

    bool isAsking() const;
    QString reason() const;

    // Answers the current question: confirmed or denied.
    Q_INVOKABLE void answer(bool confirmed);
    // Closes the current question without an answer.
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void isAskingChanged();
    void reasonChanged();

private:
    class Reply;
    struct Request {
        QString reason;
        std::shared_ptr<Reply> reply;
    };

    void enqueue(Request request);
    void finishCurrent(Answer answer);

    QList<Request> m_requests;
};
