#pragma once

#include "core/scribble/scribblefile.h"

#include <QWidget>
#include <array>

class QComboBox;
class QTextEdit;
class QToolButton;
class TColorPickButton;
class TPrompt;
class TQmFontComboBox;

// The "Scribble" tab: a free-form rich-text pad with a small formatting
// toolbar. The pad has no save command: it is written to its file whenever
// it loses the keyboard focus and when the window closes.
class TScribblePad : public QWidget
{
    Q_OBJECT
public:
    // The toolbar controls that carry a mixed mark.
    enum Control { Bold, Italic, Underline, AlignLeft, AlignCenter, AlignRight, FontName, FontSize, Color,
                   ControlCount };

    TScribblePad(const QString &dataFolder, TPrompt &prompt, QWidget *parent = nullptr);

    // Reads the file into the pad (a missing file leaves it empty).
    void Load();
    // Writes the pad; on failure the user is told and the text stays.
    bool Save();

    void ShowScribbleFormat();
    void ApplyScribbleFormat();

    TScribbleFile &file() { return m_file; }
    QTextEdit *editor() const { return richScribble; }
    QToolButton *button(Control c) const;
    QComboBox *fontSizeCombo() const { return comboScribbleFontSize; }
    TColorPickButton *colorButton() const { return btnScribbleFontColor; }
    bool IsMixed(Control c) const { return m_mixed[size_t(c)]; }
    bool IsIndeterminate(Control c) const;

    // Handlers.
    void tbtnScribbleJLeftClick(Control clicked);
    void comboScribbleFontNameChange(QComboBox *combo);
    void richScribbleSelectionChange();
    // True when the key was one of the pad's shortcuts.
    bool richScribbleKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void richScribbleExit();
    void tbtnScribblePrintClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void setIndeterminate(Control c, bool on);
    void setButtonDown(Control c, bool down);
    bool busy() const { return m_busy > 0; }

    TScribbleFile m_file;
    TPrompt &m_prompt;
    QWidget *pnlScribble = nullptr;
    QTextEdit *richScribble = nullptr;
    std::array<QToolButton *, 6> m_buttons{};
    TQmFontComboBox *comboScribbleFontName = nullptr;
    QComboBox *comboScribbleFontSize = nullptr;
    TColorPickButton *btnScribbleFontColor = nullptr;
    QToolButton *tbtnScribblePrint = nullptr;
    std::array<bool, ControlCount> m_mixed{};
    bool m_noColor = false;
    int m_busy = 0;
};
