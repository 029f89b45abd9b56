#pragma once

class QPagedPaintDevice;
class QTextDocument;

// Prints a rich-text document page by page, one inch in from every edge of
// the device's printable area. Returns the number of pages printed, 0 when
// the device could not be painted on.
int PrintRichText(const QTextDocument &document, QPagedPaintDevice &device);
