#pragma once

#include "ui/dialogs/dialogopening.h"

#include <QDialog>

class QLineEdit;

// "Find Note": the text to look for in note subjects. Cancel gives the box
// its previous text back; Ok with nothing but blanks keeps the dialog open.
class TFindNoteForm : public QDialog
{
    Q_OBJECT
public:
    explicit TFindNoteForm(QWidget *parent = nullptr);

    // The text confirmed last with Ok (untrimmed).
    QString SearchText() const { return m_searchText; }

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QLineEdit *m_edit;
    QString m_searchText;
    QString m_shownText;
    TDialogOpening m_opening;
};
