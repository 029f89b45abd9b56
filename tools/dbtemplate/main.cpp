// Writes the template user database: runs the schema check on a new file
// without creating the default layer, then moves it over the target.
#include "core/store/zodiacdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output default.zdb>\n", argv[0]);
        return 2;
    }
    const QString target = QString::fromLocal8Bit(argv[1]);
    const QString work = target + QStringLiteral(".new");
    QFile::remove(work);
    QDir().mkpath(QFileInfo(target).absolutePath());

    {
        ZodiacDB db;
        // No template for the template: an empty database is created.
        TResult made = db.Open(work, QString());
        if (made)
            made = db.CheckSchema(false);
        if (!made) {
            std::fprintf(stderr, "%s\n", qPrintable(made.error()));
            QFile::remove(work);
            return 1;
        }
        db.Close();
    }
    QFile::remove(target);
    if (!QFile::rename(work, target)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(target));
        QFile::remove(work);
        return 1;
    }
    return 0;
}
