#pragma once

#include <QString>

class QTextBrowser;

// Loads an RTF document into a viewer, replacing its contents.
void ShowRtf(QTextBrowser &viewer, const QString &rtf);
