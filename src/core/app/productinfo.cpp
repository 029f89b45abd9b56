/*
 * Supplies the product's fixed name, version and build texts and its help, home and support
 * addresses, and builds the version line, the support mail subject and a mailto link from them.
 * Only the version text comes from a build-time macro; the other texts are literals in the code.
 */
#include "core/app/productinfo.h"


namespace ProductInfo {

QString Name()
{
    return QStringLiteral("Selvane");
}

QString VersionText()
{
    return QStringLiteral(SELVANE_VERSION_TEXT);
}

QString BuildText()
{
    return QStringLiteral("10080904");
}

QString VersionLine()
{
    return QStringLiteral("Version ") + VersionText() + QStringLiteral(" (build: ") + BuildText()
        + QStringLiteral(")");
}

QUrl HelpUrl()
{
    return QUrl(QStringLiteral("https://www.quillmark.org/selvane/help/"));
}

QUrl HomepageUrl()
{
    return QUrl(QStringLiteral("https://www.quillmark.org/selvane/"));
}

QString SupportAddress()
{
    return QStringLiteral("support@quillmark.org");
}

QString SupportSubject()
{
    // The two blanks on each side of the name are part of the subject text and are percent-encoded
    // with it in SupportMailUrl.
    return QStringLiteral("Support request:  ") + Name() + QStringLiteral("  ") + VersionLine();
}

QUrl SupportMailUrl()
{
    // Encoded fully so blanks, colons and parentheses survive every mail client.
    return QUrl::fromEncoded("mailto:" + SupportAddress().toUtf8() + "?subject="
                             + QUrl::toPercentEncoding(SupportSubject()));
}

} // namespace ProductInfo
