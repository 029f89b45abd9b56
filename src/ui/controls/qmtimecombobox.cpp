#include "ui/controls/qmtimecombobox.h"

#include "core/datetime/timetext.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>

namespace {

const QString InvalidTimeText = QStringLiteral("Invalid Time Format!");

} // namespace

TQmTimeComboBox::TQmTimeComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setMaxVisibleItems(30);
    setMinimumWidth(81);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);

    m_provider = [] { return TFormatSettings::fromLocale(QLocale()); };
    m_message = [this](const QString &text) {
        QMessageBox::information(window(), QGuiApplication::applicationDisplayName(), text);
    };

    CreateTimeComboItems();
    m_time = 0;
    setCurrentIndex(0);
    const TFormatSettings fs = settings();
    showTime(0);
    m_format = TimeDisplayFormat(fs.shortTimeFormat);
    m_am = fs.amString;
    m_pm = fs.pmString;

    m_watch.setSingleShot(true);
    connect(&m_watch, &QTimer::timeout, this, &TQmTimeComboBox::watchTick);
    m_watch.start(WatchFirstMs);
}

void TQmTimeComboBox::setSettingsProvider(SettingsProvider provider)
{
    m_provider = std::move(provider);
    DoRefreshCombo();
}

void TQmTimeComboBox::setMessageHandler(MessageHandler handler)
{
    m_message = std::move(handler);
}

TFormatSettings TQmTimeComboBox::settings() const
{
    return m_provider();
}

QString TQmTimeComboBox::format(TDateTime value, const TFormatSettings &fs) const
{
    return FormatDateTime(TimeDisplayFormat(fs.shortTimeFormat), value, fs);
}

void TQmTimeComboBox::showTime(TDateTime value)
{
    setEditText(format(value, settings()));
}

void TQmTimeComboBox::CreateTimeComboStrings()
{
    const TFormatSettings fs = settings();
    const QString fmt = TimeDisplayFormat(fs.shortTimeFormat);
    const QString shown = currentText();
    const QSignalBlocker block(this);
    clear();
    for (int i = 0; i < ItemCount; ++i)
        addItem(FormatDateTime(fmt, EncodeTime(i / 2, (i % 2) * 30), fs));
    // clear() and addItem() select the first item and write it into the
    // edit field; the text stays what it was until someone selects.
    setCurrentIndex(-1);
    setEditText(shown);
}

void TQmTimeComboBox::CreateTimeComboItems()
{
    CreateTimeComboStrings();
    setCurrentIndex(0);
}

void TQmTimeComboBox::RefreshCombo()
{
    const TFormatSettings fs = settings();
    const QString fmt = TimeDisplayFormat(fs.shortTimeFormat);
    if (fmt.compare(m_format, Qt::CaseInsensitive) != 0 || fs.amString != m_am ||
        fs.pmString != m_pm)
        DoRefreshCombo();
}

void TQmTimeComboBox::DoRefreshCombo()
{
    // Rebuilding only rewrites the same time: nobody is told of an edit.
    const QSignalBlocker block(this);
    const int selected = currentIndex();
    setCurrentIndex(-1);
    CreateTimeComboStrings();
    const TFormatSettings fs = settings();
    m_format = TimeDisplayFormat(fs.shortTimeFormat);
    m_am = fs.amString;
    m_pm = fs.pmString;
    if (selected != -1)
        setCurrentIndex(selected);
    setEditText(format(m_time, fs));
}

void TQmTimeComboBox::watchTick()
{
    RefreshCombo();
    m_watch.start(WatchPeriodMs);
}

void TQmTimeComboBox::SetTime(TDateTime value)
{
    m_time = TimeOf(value);
    selectItemOf(format(m_time, settings()));
    showTime(m_time);
}

void TQmTimeComboBox::selectItemOf(const QString &text)
{
    // The list opens on the time and the arrow keys step from it. Selecting
    // rewrites the edit text (no item blanks it), so the text is put back
    // and nobody hears of it.
    const QSignalBlocker block(this);
    const QString shown = currentText();
    setCurrentIndex(findText(text, Qt::MatchExactly));
    setEditText(shown);
}

bool TQmTimeComboBox::ParseTime(bool showMessage)
{
    int hour = 0, minute = 0;
    if (!ReadTimeText(currentText(), hour, minute)) {
        if (showMessage) {
            m_message(InvalidTimeText);
            QMetaObject::invokeMethod(this, [this] { setFocus(Qt::OtherFocusReason); },
                                      Qt::QueuedConnection);
        }
        return false;
    }
    m_time = EncodeTime(hour, minute);
    selectItemOf(format(m_time, settings()));
    showTime(m_time);
    update();
    return true;
}

TDateTime TQmTimeComboBox::DoGetTime(const QString &shown, bool useStored)
{
    if (useStored)
        return m_time;
    const TFormatSettings fs = settings();
    const TDateTime value = ReadTimeInDisplayFormat(shown, fs);
    if (value < 1.0)
        setEditText(FormatDateTime(TimeDisplayFormat(fs.shortTimeFormat).toLower(), value, fs));
    return value;
}

TDateTime TQmTimeComboBox::GetTime()
{
    const TDateTime value = DoGetTime(currentText(), false);
    if (value < 1.0)
        return value;
    if (!ParseTime(false))
        showTime(m_time);
    return m_time;
}

void TQmTimeComboBox::showPopup()
{
    if (m_listStale) {
        m_listStale = false;
        DoRefreshCombo();
    }
    QComboBox::showPopup();
}

void TQmTimeComboBox::hidePopup()
{
    // Hiding the box also hides its list; only a list that was open closes up.
    const bool wasOpen = view()->isVisible();
    QComboBox::hidePopup();
    if (!wasOpen)
        return;
    // A chosen item is written into the text by the list right after it
    // hides; closing without a choice leaves the text alone. Closing up is
    // announced once the choice, if any, is in place.
    QMetaObject::invokeMethod(this, &TQmTimeComboBox::closedUp, Qt::QueuedConnection);
}

void TQmTimeComboBox::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !view()->isVisible()) {
        ParseTime(true);
        emit enterPressed();
        // Enter confirms the typed time; it does not press the dialog's
        // default button.
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TQmTimeComboBox::focusOutEvent(QFocusEvent *event)
{
    // The list popping up or another window becoming active is no exit.
    const bool exit = event->reason() != Qt::PopupFocusReason &&
                      event->reason() != Qt::ActiveWindowFocusReason;
    if (exit)
        ParseTime(true);
    QComboBox::focusOutEvent(event);
    if (exit)
        emit exited();
}

void TQmTimeComboBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange)
        RefreshCombo();
    QComboBox::changeEvent(event);
}
