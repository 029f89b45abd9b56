/*
 * Redirects HOME, XDG_CONFIG_HOME and XDG_DATA_HOME to a temporary folder for the object's
 * lifetime and restores them afterwards, keeping an unset variable apart from an empty one.
 */
#include "tempenv.h"

#include <QDir>

namespace {
void setOrUnset(const char *name, bool had, const QByteArray &value)
{
    if (had)
        qputenv(name, value);
    else
        qunsetenv(name);
}
}

TempEnv::TempEnv()
{
    // Whether each variable was set is stored apart from its value, because qgetenv returns an
    // empty array both for an unset variable and for an empty one.
    m_hadHome = qEnvironmentVariableIsSet("HOME");
    m_hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    m_hadData = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    m_oldHome = qgetenv("HOME");
    m_oldConfig = qgetenv("XDG_CONFIG_HOME");
    m_oldData = qgetenv("XDG_DATA_HOME");
    QDir().mkpath(configHome());
    QDir().mkpath(dataHome());
    qputenv("HOME", m_dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", configHome().toUtf8());
    qputenv("XDG_DATA_HOME", dataHome().toUtf8());
}

TempEnv::~TempEnv()
{
    setOrUnset("HOME", m_hadHome, m_oldHome);
    setOrUnset("XDG_CONFIG_HOME", m_hadConfig, m_oldConfig);
    setOrUnset("XDG_DATA_HOME", m_hadData, m_oldData);
}

QString testDataPath(const QString &relative)
{
    return QStringLiteral(SELVANE_TEST_DATA_DIR "/") + relative;
}

QString buildResourcePath(const QString &relative)
{
    return QStringLiteral(SELVANE_BUILD_RESOURCE_DIR "/") + relative;
}
