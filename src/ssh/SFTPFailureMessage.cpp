/*
 * Turns a stored failure into the message a person sees, by rethrowing it and choosing by its
 * type.
 */
#include "ssh/SFTPFailureMessage.h"

#include "common/VisibleText.h"
#include "ssh/SFTPCancelled.h"
#include "ssh/SFTPError.h"
#include "ssh/SSHConnectionError.h"

using namespace Qt::StringLiterals;

QString SFTPFailureMessage::text(const std::exception_ptr &error, const QString &failed)
{
    try {
        // Any type not caught below leaves the try and gets SSHConnectionError's general message.
        std::rethrow_exception(error);
    } catch (const SFTPCancelled &) {
        return {};
    } catch (const SSHConnectionError &lost) {
        return failed + u' ' + lost.errorDescription();
    } catch (const SFTPError &refused) {
        // A subclass's text that names its file stands alone, without the `failed` sentence before
        // it.
        if (refused.namesItsSubject())
            return QString::fromUtf8(refused.what());
        // The server's words, written out as the data they are.
        return failed + u' ' + VisibleText::visible(QString::fromUtf8(refused.what())) + u'.';
    } catch (...) {
    }
    return SSHConnectionError::userFacingMessage(error);
}
