/*
 * Builds a fixed 524 x 59 bar: a two-section header over twelve exclusive check buttons, with a
 * see-through overlay that tints the buttons below the header section under the mouse. An event
 * filter on the header's viewport tracks which section the pointer is over; setHovered stores it
 * and repaints the overlay, which asks tintRect for the area to fill. setHeader sets widths and
 * texts while a flag stops those resizes from being reported, and a resize by the user is reported
 * through headerResizedByUser on the next event-loop turn. Glyphs, hints and the checked sign are
 * set from outside.
 */
#include "ui/calendar/signbar.h"

#include <QButtonGroup>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QtMath>

namespace {
// The tint drawn over the sign buttons below the hovered year section: blue
// at 32 of 255.
class TintOverlay : public QWidget
{
public:
    explicit TintOverlay(TSignBar *bar, QWidget *parent) : QWidget(parent), m_bar(bar)
    {
        // The overlay lets clicks and hover reach the buttons below it and paints nothing but the
        // tint rectangle.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QRect r = m_bar->tintRect();
        // When no section is hovered the rectangle is empty and nothing is drawn.
        if (r.isEmpty())
            return;
        QPainter p(this);
        p.fillRect(r, QColor(0, 0, 255, 32));
    }

private:
    TSignBar *m_bar;
};
} // namespace

QVector<QPixmap> FallbackSignGlyphs(int size, bool hot, qreal ratio)
{
    QVector<QPixmap> result;
    for (int k = 0; k < 12; ++k) {
        // With size 32 and ratio 2 the pixmap is 64 x 64 device pixels but 32 x 32 logical, so
        // drawing into the logical rectangle fills it.
        QPixmap pixmap(qCeil(size * ratio), qCeil(size * ratio));
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        QFont f(QStringLiteral("DejaVu Sans"));
        // Three quarters of the cell: 24 pixels for size 32.
        f.setPixelSize(size * 3 / 4);
        p.setFont(f);
        p.setPen(hot ? QColor(176, 60, 30) : QColor(40, 56, 110));
        // Glyph k is the code point 0x2648 + k.
        p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString(QChar(0x2648 + k)));
        result.append(pixmap);
    }
    return result;
}

TSignBar::TSignBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlSignBar"));
    // The height is 15 + 40 + 4 = 59: the header, the buttons and 2 pixels above and below them.
    setFixedSize(BarWidth, HeaderHeight + ButtonSize + 4);

    m_headerModel = new QStandardItemModel(0, 2, this);
    m_header = new QHeaderView(Qt::Horizontal, this);
    m_header->setObjectName(QStringLiteral("hdrToolbar1"));
    m_header->setModel(m_headerModel);
    m_header->setSectionsClickable(false);
    m_header->setSectionResizeMode(QHeaderView::Interactive);
    m_header->setStretchLastSection(false);
    m_header->setHighlightSections(false);
    // A minimum of 0 lets a section shrink away completely; the maximum is the whole bar.
    m_header->setMinimumSectionSize(0);
    m_header->setMaximumSectionSize(BarWidth);
    m_header->setDefaultAlignment(Qt::AlignCenter);
    m_header->setMouseTracking(true);
    m_header->viewport()->setMouseTracking(true);
    // The filter sees mouse moves and leaves on the viewport, which drive the hover tint.
    m_header->viewport()->installEventFilter(this);
    QFont hf = m_header->font();
    hf.setPixelSize(11);
    hf.setBold(true);
    m_header->setFont(hf);
    m_header->setGeometry(0, 0, BarWidth, HeaderHeight);
    connect(m_header, &QHeaderView::sectionResized, this, [this] {
        // Resizes made by setHeader are not reported; a user drag is reported on the next
        // event-loop turn, after the header has finished resizing.
        if (!m_settingHeader)
            QTimer::singleShot(0, this, &TSignBar::headerResizedByUser);
        if (m_tint)
            m_tint->update();
    });

    m_buttonArea = new QWidget(this);
    m_buttonArea->setObjectName(QStringLiteral("tbSigns"));
    m_buttonArea->setGeometry(0, HeaderHeight, BarWidth, ButtonSize + 4);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    for (int k = 0; k < 12; ++k) {
        auto *b = new QToolButton(m_buttonArea);
        b->setObjectName(QStringLiteral("tbtnS_%1").arg(k + 1, 2, 10, QLatin1Char('0')));
        b->setProperty("Tag", k);
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        // Button k spans x = 1 + 40k to 40 + 40k, so the last one ends at 480, inside the 524-wide
        // bar.
        b->setGeometry(1 + k * ButtonSize, 2, ButtonSize, ButtonSize);
        b->setAccessibleName(QStringLiteral("Sign %1").arg(k + 1));
        b->setIconSize(QSize(32, 32));
        m_group->addButton(b, k);
        m_buttons[k] = b;
    }
    connect(m_group, &QButtonGroup::idClicked, this, &TSignBar::signClicked);
    // The overlay is created last and raised, so it paints over the buttons.
    m_tint = new TintOverlay(this, m_buttonArea);
    m_tint->setGeometry(m_buttonArea->rect());
    m_tint->raise();

    setGlyphs(FallbackSignGlyphs(32, false), FallbackSignGlyphs(32, true), FallbackSignGlyphs(32, false, 2),
              FallbackSignGlyphs(32, true, 2));
    // 376 + 148 = 524, so the two default sections cover the whole bar.
    setHeader(376, 106 + ButtonSize + 2, QString(), QString());
}

void TSignBar::setGlyphs(const QVector<QPixmap> &normal, const QVector<QPixmap> &hot,
                         const QVector<QPixmap> &normal2x, const QVector<QPixmap> &hot2x)
{
    for (int k = 0; k < 12; ++k) {
        QIcon icon;
        // A button past the end of normal gets an empty icon, whatever the other sets hold.
        if (k < normal.size()) {
            // The icon picks the 2x pixmap on a dense screen by itself.
            for (const QVector<QPixmap> *set : {&normal, &normal2x}) {
                if (k < set->size()) {
                    // Selected uses the normal pixmap, so a checked button keeps its plain glyph;
                    // only hot-tracking (Active) shows the hot one.
                    icon.addPixmap((*set)[k], QIcon::Normal);
                    icon.addPixmap((*set)[k], QIcon::Selected);
                }
            }
            if (k < hot.size()) {
                icon.addPixmap(hot[k], QIcon::Active);
                if (k < hot2x.size())
                    icon.addPixmap(hot2x[k], QIcon::Active);
            }
            // The icon size is the glyph's logical size, at most 36 x 36, so it fits the 40-pixel
            // button.
            m_buttons[k]->setIconSize(
                normal[k].deviceIndependentSize().toSize().boundedTo(QSize(ButtonSize - 4, ButtonSize - 4)));
        }
        m_buttons[k]->setIcon(icon);
    }
}

void TSignBar::setHints(const QStringList &hints)
{
    for (int k = 0; k < 12; ++k)
    {
        const QString hint = k < hints.size() ? hints[k] : QString();
        m_buttons[k]->setToolTip(hint);
        // The hint's first line is the sign's name; the rest describes it.
        const QString name = hint.section(QLatin1Char('\n'), 0, 0).trimmed();
        m_buttons[k]->setAccessibleName(name.isEmpty() ? QStringLiteral("Sign %1").arg(k + 1) : name);
        // For the hint "Name\nMore" the button is named Name and described as More; an empty hint
        // names button 2 "Sign 3".
        m_buttons[k]->setAccessibleDescription(hint.section(QLatin1Char('\n'), 1).trimmed());
    }
}

void TSignBar::setHeader(int firstWidth, int secondWidth, const QString &firstText,
                         const QString &secondText)
{
    // The flag keeps the header's resize signals from being reported as the user's.
    m_settingHeader = true;
    m_headerModel->setHeaderData(0, Qt::Horizontal, firstText);
    m_headerModel->setHeaderData(1, Qt::Horizontal, secondText);
    m_header->resizeSection(0, qMax(0, firstWidth));
    m_header->resizeSection(1, qMax(0, secondWidth));
    // Negative widths are clamped to 0, and a width of 0 or less hides the second section, for
    // which secondSectionWidth then gives 0.
    m_header->setSectionHidden(1, secondWidth <= 0);
    m_settingHeader = false;
    m_tint->update();
}

int TSignBar::firstSectionWidth() const
{
    return m_header->sectionSize(0);
}

int TSignBar::secondSectionWidth() const
{
    return m_header->isSectionHidden(1) ? 0 : m_header->sectionSize(1);
}

void TSignBar::PressSignButton(int k)
{
    // An index out of range is ignored. setChecked does not emit clicked, so signClicked is not
    // sent; the exclusive group releases the other button.
    if (k < 0 || k > 11)
        return;
    m_buttons[k]->setChecked(true);
}

int TSignBar::CurrentSign() const
{
    // This is -1 until a button is checked, since none starts down.
    return m_group->checkedId();
}

QRect TSignBar::tintRect() const
{
    const int h = m_buttonArea->height();
    if (m_hovered == 0)
        return QRect(0, 0, firstSectionWidth(), h);
    // The second section's tint starts 2 pixels left of the section edge, in line with the hit
    // test in eventFilter.
    if (m_hovered == 1)
        return QRect(firstSectionWidth() - 2, 0, secondSectionWidth(), h);
    return QRect();
}

void TSignBar::setHovered(int section)
{
    if (section == m_hovered)
        return;
    m_hovered = section;
    m_tint->update();
}

bool TSignBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_header->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const int x = static_cast<QMouseEvent *>(event)->position().toPoint().x();
            const int first = firstSectionWidth();
            // With sections of 376 and 148, x up to 374 is section 0, 375 to 523 is section 1, and
            // anything beyond is none.
            if (x <= first - 2)
                setHovered(0);
            else if (x < first + secondSectionWidth())
                setHovered(1);
            else
                setHovered(-1);
        } else if (event->type() == QEvent::Leave) {
            setHovered(-1);
        }
    }
    // The event is passed on, so the header still handles it.
    return QWidget::eventFilter(watched, event);
}

void TSignBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}
