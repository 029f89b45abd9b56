#pragma once

#include "core/store/seriesscope.h"

#include "ui/dialogs/dialogopening.h"

#include <QDialog>

class QLabel;
class QPushButton;

// The question asked before an occurrence of a recurring note is opened or
// deleted: "Only this occurrence", "This and all following", "All
// occurrences". Esc and Cancel answer nothing.
class TSeriesScopeForm : public QDialog
{
    Q_OBJECT
public:
    enum class Purpose { Open, Delete };

    explicit TSeriesScopeForm(QWidget *parent = nullptr);

    // Sets the caption and the question for the note `subject` and the
    // occurrence's day (as the user's date format shows it).
    void Ask(Purpose purpose, const QString &subject, const QString &dayText);
    // The answer once the dialog was accepted.
    TSeriesScope scope() const { return m_scope; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void choose(TSeriesScope scope);

    TDialogOpening m_opening;
    QLabel *m_question;
    QPushButton *m_only;
    QPushButton *m_following;
    QPushButton *m_all;
    TSeriesScope m_scope = TSeriesScope::ThisOccurrence;
};
