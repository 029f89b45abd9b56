#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

// Opens a web address in the user's browser, or a mail link in the mail
// program, through the desktop's default handlers.
class TQmBrowseWeb : public QObject
{
    Q_OBJECT
public:
    using Opener = std::function<bool(const QUrl &)>;

    explicit TQmBrowseWeb(QObject *parent = nullptr);

    QString Url;
    QString EMail;
    QString EmailSubject;

    // Opens Url. True when that failed; false on success or when Url is empty.
    bool Execute();
    // Opens "mailto:" EMail with EmailSubject. True when that failed.
    bool SendEMail();

    // Replaces how addresses are opened (tests); an empty opener restores
    // the desktop's default handler.
    static void setOpener(Opener opener);

private:
    static bool open(const QUrl &url);
};
