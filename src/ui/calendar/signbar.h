#pragma once

#include <QPixmap>
#include <QVector>
#include <QWidget>
#include <array>

class QButtonGroup;
class QHeaderView;
class QStandardItemModel;
class QToolButton;

// The sign toolbar with the year header above it: twelve 40 x 40 check
// buttons tbtnS_01..tbtnS_12 (Tag = sign index 0..11, exactly one down) and
// the header hdrToolbar1 whose two sections show the zodiac year and the
// following calendar year over the buttons of the signs that fall in them.
class TSignBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ButtonSize = 40;
    static constexpr int HeaderHeight = 15;
    static constexpr int BarWidth = 524;

    explicit TSignBar(QWidget *parent = nullptr);

    QToolButton *signButton(int k) const { return m_buttons[k]; }
    QHeaderView *header() const { return m_header; }

    // Glyphs 0..11 for the buttons; `hot` is empty when the strip has no
    // hot-track look.
    // The 2x sets (device pixel ratio 2) are for dense screens; either may
    // be empty.
    void setGlyphs(const QVector<QPixmap> &normal, const QVector<QPixmap> &hot,
                   const QVector<QPixmap> &normal2x = {}, const QVector<QPixmap> &hot2x = {});
    // Tooltips; an empty text means no tooltip.
    void setHints(const QStringList &hints);
    // Section widths and texts of the year header.
    void setHeader(int firstWidth, int secondWidth, const QString &firstText,
                   const QString &secondText);
    int firstSectionWidth() const;
    int secondSectionWidth() const;

    // Puts button k down and the others up; nothing when k > 11.
    void PressSignButton(int k);
    int CurrentSign() const;

    // The section the mouse is over (0, 1) or -1; the tinted area follows it.
    int hoveredSection() const { return m_hovered; }
    QRect tintRect() const;

signals:
    void signClicked(int k);
    // The user dragged a section edge; the owner computes the widths again.
    void headerResizedByUser();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setHovered(int section);

    QHeaderView *m_header;
    QStandardItemModel *m_headerModel;
    QWidget *m_buttonArea;
    QWidget *m_tint;
    QButtonGroup *m_group;
    std::array<QToolButton *, 12> m_buttons{};
    int m_hovered = -1;
    bool m_settingHeader = false;
};

// Glyphs drawn from the font when a definition supplies none.
QVector<QPixmap> FallbackSignGlyphs(int size, bool hot, qreal devicePixelRatio = 1);
