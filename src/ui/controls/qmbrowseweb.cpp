/*
 * Opens Url, or a mailto link, through one opener shared by every instance, falling back to the
 * desktop's default handler while that opener is empty; Execute and SendEMail both return true on
 * failure.
 */
#include "ui/controls/qmbrowseweb.h"

#include <QDesktopServices>

namespace {
TQmBrowseWeb::Opener &currentOpener()
{
    static TQmBrowseWeb::Opener opener;
    return opener;
}
}

TQmBrowseWeb::TQmBrowseWeb(QObject *parent) : QObject(parent) {}

void TQmBrowseWeb::setOpener(Opener opener)
{
    currentOpener() = std::move(opener);
}

bool TQmBrowseWeb::open(const QUrl &url)
{
    if (const Opener &opener = currentOpener())
        return opener(url);
    return QDesktopServices::openUrl(url);
}

bool TQmBrowseWeb::Execute()
{
    if (Url.isEmpty())
        return false;
    const QUrl url = QUrl::fromUserInput(Url);
    // An address that fromUserInput cannot make valid counts as a failed open.
    if (!url.isValid())
        return true;
    return !open(url);
}

bool TQmBrowseWeb::SendEMail()
{
    const QUrl url = QUrl::fromEncoded("mailto:" + QUrl::toPercentEncoding(EMail, "@")
                                       + "?subject=" + QUrl::toPercentEncoding(EmailSubject));
    return !open(url);
}
