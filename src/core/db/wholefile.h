#pragma once

#include <QByteArray>
#include <QString>

// Replaces `path` with `bytes` only once all of them are on the disk: a
// temporary file in the same folder, renamed over the target. On failure the
// earlier file stays as it was, no temporary file is left, and `reason` says
// why in the system's words.
bool WriteWholeFile(const QString &path, const QByteArray &bytes, QString &reason);
