// The scribble file's RTF reader, over bytes and over text from an XML file.
#include "fuzz_support.h"

#include "core/rtf/rtfreader.h"

#include <QTextDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    EnsureFuzzApplication();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QTextDocument fromBytes;
    RtfToDocument(bytes, fromBytes);
    QTextDocument fromText;
    RtfToDocument(QString::fromUtf8(bytes), fromText);
    return 0;
}
