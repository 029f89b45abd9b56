#pragma once

#include <QPointer>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QString>


// The progress display of export and import: the caption followed by ":"
// in the status bar's fifth panel and a progress bar beside it, present
// only while the display is shown.
class TProgressForm
{
public:
    TProgressForm(QStatusBar *statusBar, QLabel *captionPanel);
    ~TProgressForm();

    void SetCaption(const QString &caption) { m_caption = caption; }
    void SetMinimum(int value);
    void SetMaximum(int value);
    void SetPosition(int value);
    int position() const { return m_position; }
    int maximum() const { return m_maximum; }
    void Show();
    void Close();
    bool isShown() const { return m_bar != nullptr; }
    QProgressBar *bar() const { return m_bar; }

private:
    // The window may go before the display does.
    QPointer<QStatusBar> m_statusBar;
    QPointer<QLabel> m_panel;
    QPointer<QProgressBar> m_bar;
    QString m_caption;
    int m_minimum = 0;
    int m_maximum = 0;
    int m_position = 0;
};
