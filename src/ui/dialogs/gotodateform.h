#pragma once

#include "core/datetime/datetime.h"

#include "ui/dialogs/dialogopening.h"

#include <QDialog>

class QDateEdit;

// "Go To Date": a date picker that starts at today the first time it is
// shown and keeps the date picked last afterwards.
class TGoToDateForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGoToDateForm(const Clock &clock, QWidget *parent = nullptr);

    TDateTime Date() const;
    void setDate(TDateTime date);
    // The picker's display format (the user's short date format).
    void setDisplayFormat(const QString &qtFormat);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    TDialogOpening m_opening;
    const Clock &m_clock;
    QDateEdit *m_picker;
    bool m_firstShowing = true;
};
