#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Points HOME, XDG_CONFIG_HOME and XDG_DATA_HOME into a fresh temporary folder
// for the lifetime of the object, so nothing a test does reaches the real
// user's files. The previous values are restored on destruction.
class TempEnv
{
public:
    TempEnv();
    ~TempEnv();
    TempEnv(const TempEnv &) = delete;
    TempEnv &operator=(const TempEnv &) = delete;

    QString path() const { return m_dir.path(); }
    QString configHome() const { return m_dir.path() + QStringLiteral("/config"); }
    QString dataHome() const { return m_dir.path() + QStringLiteral("/data"); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome, m_oldConfig, m_oldData;
    bool m_hadHome = false, m_hadConfig = false, m_hadData = false;
};

// Folder of checked-in test samples (tests/data) and the build's resource folder.
QString testDataPath(const QString &relative);
QString buildResourcePath(const QString &relative);
