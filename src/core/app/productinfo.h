#pragma once

#include <QString>
#include <QUrl>

// The product's name, version texts and web and mail addresses, kept in one
// place: the About dialog, the Help menu and the settings key use them.
namespace ProductInfo {

QString Name();          // "Selvane"
QString VersionText();   // "1.0", also the settings group
QString BuildText();     // "10080904"
QString VersionLine();   // "Version 1.0 (build: 10080904)"

QUrl HelpUrl();
QUrl HomepageUrl();
QString SupportAddress();

// "Support request:  Selvane  Version 1.0 (build: 10080904)"
QString SupportSubject();
// mailto: link to the support address with that subject.
QUrl SupportMailUrl();

} // namespace ProductInfo
