#pragma once

#include <QString>
#include <QStringList>

class QTextBrowser;

// Loads an RTF document into a viewer, replacing its contents.
void ShowRtf(QTextBrowser &viewer, const QString &rtf);

// Replaces a viewer's contents by plain lines in the sign tab's own small
// font (Tahoma, 8 point), whatever the viewer showed before.
void ShowLines(QTextBrowser &viewer, const QStringList &lines);
