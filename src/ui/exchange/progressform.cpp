/*
 * Shows a caption in a status-bar label and a progress bar that is created on Show and deleted on
 * Close. The setters store their values so they apply whenever the bar appears, and they also
 * update a bar that is already shown.
 */
#include "ui/exchange/progressform.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

TProgressForm::TProgressForm(QStatusBar *statusBar, QLabel *captionPanel)
    : m_statusBar(statusBar), m_panel(captionPanel)
{
}

TProgressForm::~TProgressForm() { Close(); }

void TProgressForm::SetMinimum(int value)
{
    m_minimum = value;
    if (m_bar)
        m_bar->setMinimum(value);
}

void TProgressForm::SetMaximum(int value)
{
    m_maximum = value;
    if (m_bar)
        m_bar->setMaximum(value);
}

void TProgressForm::SetPosition(int value)
{
    m_position = value;
    if (m_bar)
        m_bar->setValue(value);
}

void TProgressForm::Show()
{
    if (m_panel)
        m_panel->setText(m_caption + QLatin1Char(':'));
    if (!m_bar && m_statusBar) {
        m_bar = new QProgressBar(m_statusBar);
        m_bar->setObjectName(QStringLiteral("progressBar"));
        m_bar->setTextVisible(false);
        m_statusBar->addWidget(m_bar, 1);
    }
    m_bar->setRange(m_minimum, m_maximum);
    m_bar->setValue(m_position);
    m_bar->show();
}

void TProgressForm::Close()
{
    if (m_panel)
        m_panel->clear();
    if (m_bar) {
        if (m_statusBar)
            m_statusBar->removeWidget(m_bar);
        // Deleting through the QPointer leaves m_bar null, so isShown turns false and the next
        // Show builds a fresh bar; the destructor's Close does the same.
        delete m_bar;
    }
}
