#pragma once

#include <QMainWindow>

// The main window. For now an empty frame; the calendar grid, lists and
// commands are built on top of it.
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
};
