#pragma once

#include <QObject>
#include <QString>
#include <functional>

class TLayersForm;
class TMainForm;
class QWidget;

// Walks the main window through its pages, menus and dialogs and saves a
// PNG of each into a folder, then ends the program. Used by the screenshot
// program that scripts/screenshot.sh runs (the folder is its argument), so a
// person can look at what the program shows without driving it by hand.
class TScreenshotter : public QObject
{
    Q_OBJECT
public:
    TScreenshotter(TMainForm &form, const QString &folder, QObject *parent = nullptr);

    // Saves a picture of `widget` as `name`.png.
    void Save(QWidget *widget, const QString &name);
    void Start();

private:
    void run();
    void saveSkyDays();
    void saveEditingWindows(const std::function<void(QWidget *, const QString &)> &showAndSave);
    void saveSyncWindows(TLayersForm *layers, const std::function<void(QWidget *, const QString &)> &showAndSave);

    TMainForm &m_form;
    QString m_folder;
};
