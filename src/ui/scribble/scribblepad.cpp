/*
 * Provides a rich-text scratch pad. A toolbar with bold, italic, underline and three alignment
 * buttons, font name and size combos, a colour button and a print button sits above a QTextEdit.
 * The document is loaded and saved through m_file and saved again whenever the editor loses focus.
 * Formatting flows both ways: ShowScribbleFormat copies the caret's character format and alignment
 * into the controls, and ApplyScribbleFormat merges the controls back into the editor. The m_busy
 * counter keeps each direction from triggering the other. m_mixed marks controls whose value is
 * unknown because text is selected, so they show indeterminate and are left out of the merge.
 */
#include "ui/scribble/scribblepad.h"

#include "core/scribble/richtextprinting.h"
#include "core/store/userprompt.h"
#include "ui/app/prompt.h"
#include "ui/controls/qmfontcombobox.h"
#include "ui/dialogs/colorpickbutton.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStyle>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// These texts must match what sizeText produces, since sizes are looked up by text: size 8 becomes
// "8" and finds its item.
const char *const SizeItems[] = {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"};
// Fixed toolbar height: the 24-pixel buttons plus 2-pixel margins above and below fit within it.
constexpr int ToolbarHeight = 30;

// Four lines of text aligned left, centred or right.
QIcon alignmentIcon(Qt::Alignment alignment)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(Qt::black, 1));
    // Lines alternate long and short and sit at y = 2, 6, 10 and 14.
    const int widths[] = {14, 9, 14, 9};
    for (int i = 0; i < 4; ++i) {
        const int w = widths[i];
        // Left lines start at 1 and right lines end at 14 (x = 15 - w); centred lines split the
        // slack, so w = 9 gives x = 3 and a line from 3 to 11.
        const int x = alignment == Qt::AlignLeft ? 1 : alignment == Qt::AlignRight ? 15 - w : (16 - w) / 2;
        p.drawLine(x, 2 + i * 4, x + w - 1, 2 + i * 4);
    }
    return QIcon(pm);
}

QString sizeText(double size)
{
    // Gives up to four significant digits with no trailing zeros: 10 gives "10" and 10.5 gives
    // "10.5", matching the combo items.
    return QString::number(size, 'g', 4);
}

} // namespace

TScribblePad::TScribblePad(const QString &dataFolder, TPrompt &prompt, QWidget *parent)
    : QWidget(parent), m_file(dataFolder), m_prompt(prompt)
{
    setObjectName(QStringLiteral("ScribblePad"));
    build();
}

void TScribblePad::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    pnlScribble = new QWidget(this);
    pnlScribble->setObjectName(QStringLiteral("pnlScribble"));
    pnlScribble->setFixedHeight(ToolbarHeight);
    // The indeterminate look of a style or alignment button.
    pnlScribble->setStyleSheet(QStringLiteral(
        "QToolButton[indeterminate=\"true\"] { background: #d8d8d8; border: 1px dotted #707070; color: #707070; }"));
    auto *bar = new QHBoxLayout(pnlScribble);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(1);

    struct ButtonText
    {
        const char *name;
        const char *hint;
        const char *text;
    };
    // The array order must match the Control values Bold to AlignRight, because the loop index is
    // used as the Control. Entries without text are the alignment buttons, which get icons.
    const ButtonText buttons[] = {
        {"tbtnScribbleFBold", "Bold (Ctrl+B)", "B"},
        {"tbtnScribbleFItalic", "Italic (Strl+K)", "I"},
        {"tbtnScribbleFUnderline", "Underline (Ctrl+U)", "U"},
        {"tbtnScribbleJLeft", "Align Left (Ctrl+L)", nullptr},
        {"tbtnScribbleJCenter", "Center (Ctrl+E)", nullptr},
        {"tbtnScribbleJRight", "Align Right (Ctrl+R)", nullptr},
    };
    const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    for (int i = 0; i < 6; ++i) {
        auto *b = new QToolButton(pnlScribble);
        b->setObjectName(QString::fromLatin1(buttons[i].name));
        b->setToolTip(QString::fromLatin1(buttons[i].hint));
        // The accessible name is the hint cut before " (", so "Bold (Ctrl+B)" becomes "Bold".
        b->setAccessibleName(QString::fromLatin1(buttons[i].hint).section(QStringLiteral(" ("), 0, 0));
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setFixedSize(24, 24);
        if (buttons[i].text) {
            b->setText(QString::fromLatin1(buttons[i].text));
            QFont f = b->font();
            f.setBold(i == Bold);
            f.setItalic(i == Italic);
            f.setUnderline(i == Underline);
            b->setFont(f);
        } else {
            b->setIcon(alignmentIcon(alignments[i - AlignLeft]));
            // Only the three alignment buttons are auto-exclusive; the style buttons toggle
            // independently.
            b->setAutoExclusive(true);
        }
        m_buttons[size_t(i)] = b;
        bar->addWidget(b);
        if (i == Underline)
            bar->addSpacing(6);
        const Control c = Control(i);
        // Every button reports its Control to the one shared click handler.
        connect(b, &QToolButton::clicked, this, [this, c] { tbtnScribbleJLeftClick(c); });
    }
    // Left alignment starts pressed.
    m_buttons[AlignLeft]->setChecked(true);
    bar->addSpacing(6);

    // The font controls share a panel of 165 to 300 pixels.
    auto *fontPanel = new QWidget(pnlScribble);
    fontPanel->setObjectName(QStringLiteral("pnlScribbleFont"));
    fontPanel->setMinimumWidth(165);
    fontPanel->setMaximumWidth(300);
    fontPanel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *fonts = new QHBoxLayout(fontPanel);
    fonts->setContentsMargins(0, 0, 8, 0);
    fonts->setSpacing(4);
    comboScribbleFontName = new TQmFontComboBox(fontPanel);
    comboScribbleFontName->setObjectName(QStringLiteral("comboScribbleFontName"));
    comboScribbleFontName->setAccessibleName(QStringLiteral("Font"));
    if (QLineEdit *edit = comboScribbleFontName->lineEdit())
        edit->setAccessibleName(QStringLiteral("Font"));
    comboScribbleFontName->setListWidth(200);
    comboScribbleFontName->setCurrentFont(QFont(QStringLiteral("Arial")));
    comboScribbleFontName->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    comboScribbleFontName->setMinimumWidth(60);
    comboScribbleFontSize = new QComboBox(fontPanel);
    comboScribbleFontSize->setObjectName(QStringLiteral("comboScribbleFontSize"));
    comboScribbleFontSize->setEditable(true);
    comboScribbleFontSize->setAccessibleName(QStringLiteral("Font size"));
    comboScribbleFontSize->lineEdit()->setAccessibleName(QStringLiteral("Font size"));
    // Typed sizes are applied but never added to the list.
    comboScribbleFontSize->setInsertPolicy(QComboBox::NoInsert);
    for (const char *s : SizeItems)
        comboScribbleFontSize->addItem(QString::fromLatin1(s));
    comboScribbleFontSize->setCurrentText(QStringLiteral("10"));
    comboScribbleFontSize->setFixedWidth(52);
    btnScribbleFontColor = new TColorPickButton(fontPanel);
    btnScribbleFontColor->setObjectName(QStringLiteral("btnScribbleFontColor"));
    btnScribbleFontColor->setAccessibleName(QStringLiteral("Font colour"));
    btnScribbleFontColor->setMinimumWidth(44);
    btnScribbleFontColor->setIconSize(QSize(22, 14));
    fonts->addWidget(comboScribbleFontName, 1);
    fonts->addWidget(comboScribbleFontSize);
    fonts->addWidget(btnScribbleFontColor);
    bar->addWidget(fontPanel, 1);
    bar->addStretch(0);

    tbtnScribblePrint = new QToolButton(pnlScribble);
    tbtnScribblePrint->setObjectName(QStringLiteral("tbtnScribblePrint"));
    tbtnScribblePrint->setToolTip(QStringLiteral("Print"));
    tbtnScribblePrint->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    tbtnScribblePrint->setText(QStringLiteral("Print"));
    tbtnScribblePrint->setAutoRaise(true);
    bar->addWidget(tbtnScribblePrint);
    outer->addWidget(pnlScribble);

    richScribble = new QTextEdit(this);
    richScribble->setAccessibleName(QStringLiteral("Scribble pad"));
    richScribble->setObjectName(QStringLiteral("richScribble"));
    richScribble->setAcceptRichText(true);
    // Text with no font of its own uses this default; ShowScribbleFormat resolves formats against
    // it.
    richScribble->document()->setDefaultFont(QFont(QStringLiteral("Tahoma"), 8));
    // The filter below routes key presses and focus loss through the pad.
    richScribble->installEventFilter(this);
    outer->addWidget(richScribble, 1);

    // Both signals refresh the toolbar, so moving the caret with no selection also updates it.
    connect(richScribble, &QTextEdit::selectionChanged, this, &TScribblePad::richScribbleSelectionChange);
    connect(richScribble, &QTextEdit::cursorPositionChanged, this, &TScribblePad::richScribbleSelectionChange);
    connect(btnScribbleFontColor, &TColorPickButton::colorPicked, this, [this] { tbtnScribbleJLeftClick(Color); });
    for (QComboBox *combo : {static_cast<QComboBox *>(comboScribbleFontName), comboScribbleFontSize})
        connect(combo, &QComboBox::activated, this, [this, combo] { comboScribbleFontNameChange(combo); });
    connect(comboScribbleFontSize->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { comboScribbleFontNameChange(comboScribbleFontSize); });
    connect(tbtnScribblePrint, &QToolButton::clicked, this, &TScribblePad::tbtnScribblePrintClick);
}

QToolButton *TScribblePad::button(Control c) const
{
    // Controls numbered 6 and above have no toggle button and give nullptr.
    return c < 6 ? m_buttons[size_t(c)] : nullptr;
}

bool TScribblePad::IsIndeterminate(Control c) const
{
    const QToolButton *b = button(c);
    return b && b->property("indeterminate").toBool();
}

void TScribblePad::setIndeterminate(Control c, bool on)
{
    QToolButton *b = button(c);
    // Returns early when nothing changes. Otherwise the button is re-polished, because setting a
    // dynamic property alone does not make a style sheet re-check its property selector.
    if (!b || b->property("indeterminate").toBool() == on)
        return;
    b->setProperty("indeterminate", on);
    b->style()->unpolish(b);
    b->style()->polish(b);
}

void TScribblePad::setButtonDown(Control c, bool down)
{
    QToolButton *b = button(c);
    // Precondition: c is one of the six button Controls. A checked auto-exclusive button cannot be
    // unchecked by setChecked(false), so exclusivity is lifted for the call.
    if (c >= AlignLeft && c <= AlignRight && !down) {
        // Grouped buttons: all three may be up only while mixed.
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
        return;
    }
    b->setChecked(down);
}

void TScribblePad::Load()
{
    // A failed load only warns; the document is still marked unmodified and the toolbar refreshed.
    const TResult r = m_file.Load(*richScribble->document());
    if (!r)
        m_prompt.Warning(UserPrompt::ApplicationTitle(), r.error());
    richScribble->document()->setModified(false);
    ShowScribbleFormat();
}

bool TScribblePad::Save()
{
    const TResult r = m_file.Save(*richScribble->document());
    // On failure the modified flag stays set and false is returned.
    if (!r) {
        m_prompt.Error(UserPrompt::ApplicationTitle(), r.error());
        return false;
    }
    richScribble->document()->setModified(false);
    return true;
}

void TScribblePad::richScribbleSelectionChange()
{
    // Skipped while the pad itself is changing format, so edits made by ApplyScribbleFormat do not
    // reset m_mixed.
    if (busy())
        return;
    const bool selection = richScribble->textCursor().hasSelection();
    // Any selection marks every control mixed without inspecting the selected text; a bare caret
    // clears every mark.
    m_mixed.fill(selection);
    ShowScribbleFormat();
}

void TScribblePad::ShowScribbleFormat()
{
    // Raised so the programmatic control changes below cannot start ApplyScribbleFormat.
    ++m_busy;
    const QTextCharFormat fmt = richScribble->currentCharFormat();
    // Properties the format leaves unset are filled from the document default, Tahoma 8.
    const QFont font = fmt.font().resolve(richScribble->document()->defaultFont());

    if (m_mixed[FontName]) {
        comboScribbleFontName->setCurrentIndex(-1);
    } else {
        const QStringList families = fmt.fontFamilies().toStringList();
        // A family named in the format takes precedence over the resolved one. When neither that
        // name nor the installed font it maps to is listed, the index is -1 and the combo shows
        // nothing.
        const QString family = families.isEmpty() ? font.family() : families.first();
        int index = comboScribbleFontName->findText(family);
        if (index < 0) // a name the system maps onto an installed font (Arial)
            index = comboScribbleFontName->findText(QFontInfo(QFont(family)).family());
        comboScribbleFontName->setCurrentIndex(index);
    }

    if (m_mixed[FontSize]) {
        comboScribbleFontSize->setCurrentIndex(-1);
        comboScribbleFontSize->setEditText(QString());
    } else {
        // A point size of 0 means unset, so the resolved font's size is used instead. A size with
        // no item, such as 13, is shown as edit text with no item selected.
        const double size = fmt.fontPointSize() > 0 ? fmt.fontPointSize() : font.pointSizeF();
        const int index = comboScribbleFontSize->findText(sizeText(size));
        comboScribbleFontSize->setCurrentIndex(index);
        if (index < 0)
            comboScribbleFontSize->setEditText(sizeText(size));
    }

    // Colour has no button, so its mixed state is kept in m_noColor, which also stops
    // ApplyScribbleFormat from setting a colour.
    m_noColor = m_mixed[Color];
    if (m_noColor)
        btnScribbleFontColor->setColor(QColor());
    else
        btnScribbleFontColor->setColor(fmt.foreground().style() == Qt::NoBrush
                                           ? btnScribbleFontColor->automaticColor()
                                           : fmt.foreground().color());

    const bool styles[] = {font.bold(), font.italic(), font.underline()};
    // A mixed style is shown as up.
    for (int c = Bold; c <= Underline; ++c)
        setButtonDown(Control(c), !m_mixed[size_t(c)] && styles[c]);

    // m_mixed[AlignLeft] stands for all three alignment buttons, which are always marked and
    // cleared together.
    if (m_mixed[AlignLeft]) {
        for (int c = AlignLeft; c <= AlignRight; ++c)
            setButtonDown(Control(c), false);
    } else {
        const Qt::Alignment a = richScribble->alignment() & Qt::AlignHorizontal_Mask;
        // Any alignment other than centre or right, such as justified, shows as left.
        const Control down = a == Qt::AlignHCenter ? AlignCenter : a == Qt::AlignRight ? AlignRight : AlignLeft;
        setButtonDown(down, true);
    }
    // The grey dotted look is applied last, after the checked states are set.
    for (int c = Bold; c <= AlignRight; ++c)
        setIndeterminate(Control(c), m_mixed[size_t(c)]);
    --m_busy;
}

void TScribblePad::ApplyScribbleFormat()
{
    // A call made while either refresh is running returns at once.
    if (busy())
        return;
    ++m_busy;
    // Only the properties the controls know are set, so mergeCurrentCharFormat keeps everything
    // else on the text.
    QTextCharFormat f;
    // A blank font combo (index -1) leaves the family alone.
    if (comboScribbleFontName->currentIndex() >= 0)
        f.setFontFamilies(QStringList{comboScribbleFontName->currentText()});
    const QString typed = comboScribbleFontSize->currentText().trimmed();
    if (!typed.isEmpty()) {
        bool ok = false;
        double size = typed.toDouble(&ok);
        // Unparsable or non-positive text falls back to 10, and sizes are capped at 1638: "abc"
        // gives 10 and "2000" gives 1638.
        if (!ok || size <= 0)
            size = 10;
        f.setFontPointSize(std::min(size, 1638.0));
    }
    if (!m_noColor)
        f.setForeground(btnScribbleFontColor->color());
    if (!IsIndeterminate(Bold))
        f.setFontWeight(m_buttons[Bold]->isChecked() ? QFont::Bold : QFont::Normal);
    if (!IsIndeterminate(Italic))
        f.setFontItalic(m_buttons[Italic]->isChecked());
    if (!IsIndeterminate(Underline))
        f.setFontUnderline(m_buttons[Underline]->isChecked());
    richScribble->mergeCurrentCharFormat(f);

    // Alignment is a block property, so it is applied with setAlignment rather than through the
    // character format.
    if (!IsIndeterminate(AlignLeft)) {
        richScribble->setAlignment(m_buttons[AlignCenter]->isChecked()  ? Qt::AlignHCenter
                                   : m_buttons[AlignRight]->isChecked() ? Qt::AlignRight
                                                                        : Qt::AlignLeft);
    }
    if (!typed.isEmpty()) {
        // The size the text really took.
        const double took = richScribble->currentCharFormat().fontPointSize();
        if (took > 0) {
            const int index = comboScribbleFontSize->findText(sizeText(took));
            comboScribbleFontSize->setCurrentIndex(index);
            if (index < 0)
                comboScribbleFontSize->setEditText(sizeText(took));
        }
    }
    --m_busy;
}

void TScribblePad::tbtnScribbleJLeftClick(Control clicked)
{
    // An alignment click settles the whole group: all three buttons lose the mixed mark and the
    // clicked one is pressed. The keyboard path needs this because no button was clicked there.
    if (clicked >= AlignLeft && clicked <= AlignRight) {
        for (int c = AlignLeft; c <= AlignRight; ++c) {
            m_mixed[size_t(c)] = false;
            setIndeterminate(Control(c), false);
        }
        setButtonDown(clicked, true);
    } else {
        m_mixed[size_t(clicked)] = false;
        // Colour clears m_noColor instead, as it has no button.
        if (clicked == Color)
            m_noColor = false;
        else
            setIndeterminate(clicked, false);
    }
    // Applies every control that is not mixed, not just the one clicked.
    ApplyScribbleFormat();
}

void TScribblePad::comboScribbleFontNameChange(QComboBox *combo)
{
    // Ignored while the pad is hidden or the combo's list is still open.
    if (!richScribble->isVisible() || combo->view()->isVisible())
        return;
    // Focus goes back to the text before applying, so typing continues there.
    richScribble->setFocus(Qt::OtherFocusReason);
    m_mixed[combo == comboScribbleFontSize ? FontSize : FontName] = false;
    ApplyScribbleFormat();
}

bool TScribblePad::richScribbleKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Only Ctrl combinations are handled, and extra modifiers such as Shift do not prevent a
    // match. Returns true when the key was consumed.
    if (!(modifiers & Qt::ControlModifier))
        return false;
    switch (key) {
    case Qt::Key_B:
    case Qt::Key_K:
    case Qt::Key_U: {
        // As a click on the button: the mark goes, so the change applies to
        // a selection too.
        const Control c = key == Qt::Key_B ? Bold : key == Qt::Key_K ? Italic : Underline;
        // The button is flipped first because ApplyScribbleFormat reads its checked state.
        m_buttons[size_t(c)]->setChecked(!m_buttons[size_t(c)]->isChecked());
        tbtnScribbleJLeftClick(c);
        return true;
    }
    case Qt::Key_L:
        tbtnScribbleJLeftClick(AlignLeft);
        return true;
    case Qt::Key_E:
        tbtnScribbleJLeftClick(AlignCenter);
        return true;
    case Qt::Key_R:
        tbtnScribbleJLeftClick(AlignRight);
        return true;
    default:
        return false;
    }
}

void TScribblePad::richScribbleExit()
{
    // Saves whether or not the document was modified; a failure is reported through Save's error
    // prompt.
    Save();
}

bool TScribblePad::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == richScribble) {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // The pad's shortcuts are taken here, before the editor's own
            // bindings (Ctrl+K would delete to the end of the line).
            if (richScribbleKeyDown(key->key(), key->modifiers()))
                return true;
        } else if (event->type() == QEvent::FocusOut) {
            // After saving, the focus-out event still goes on to the base filter.
            richScribbleExit();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TScribblePad::tbtnScribblePrintClick()
{
    // A fresh printer is made for each print, so no settings carry over from an earlier one.
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The printer is checked for validity even after the dialog was accepted, and nothing is
    // printed when it is not valid.
    if (!printer.isValid()) {
        m_prompt.Warning(UserPrompt::ApplicationTitle(),
                         QStringLiteral("There is no default printer currently selected."));
        return;
    }
    // Names the print job "Scribble".
    printer.setDocName(QStringLiteral("Scribble"));
    PrintRichText(*richScribble->document(), printer);
}
