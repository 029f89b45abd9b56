/*
 * Builds the main window's widget tree once, in the constructor, and keeps pointers to the parts
 * that other code fills in. The constructor stacks the header label, the top panel with the
 * picture and tab pages, the toolbar panel and the day grid in one column with no margins. It then
 * makes itself the window's central widget and adds the status panels to the window's status bar.
 * The creation helpers store their widgets in members as they go, so every accessor returns null
 * until the constructor has finished. After that, showDateStatus is the only method here that
 * changes anything: it widens the date panels as their texts grow.
 */
#include "ui/app/mainview.h"

#include "ui/app/icons.h"
#include "ui/app/mainactions.h"
#include "ui/calendar/daygrid.h"
#include "ui/calendar/daylistbox.h"
#include "ui/calendar/signbar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int HeaderHeight = 24;
constexpr int TopPanelHeight = 302;
// Two pixels wider than the 400-pixel picture, because the label sits at (1,1) and leaves a
// one-pixel border on each side; the 302 height above works the same way for the 300-pixel picture
// height.
constexpr int PicturePanelWidth = 402;
constexpr int ToolbarPanelHeight = 60;
constexpr int NavIndent = 40;
// Minimum widths of the status panels in creation order. The last panel also stretches over the
// rest of the bar, so its 50 is only a floor.
constexpr std::array<int, TMainView::StatusPanelCount> StatusPanelWidths = {160, 60, 90, 160, 50};

// Makes a page with no parent and a vertical layout with zero margins and zero spacing. The tab
// widget becomes its owner once addTab takes it, and callers add their widgets through
// page->layout().
QWidget *emptyPage(const char *name)
{
    auto *page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return page;
}

// Copies the widget's current font so that only the weight changes and the family and size stay as
// the style set them.
void setBold(QWidget *widget)
{
    QFont f = widget->font();
    f.setBold(true);
    widget->setFont(f);
}
} // namespace

TMainView::TMainView(QMainWindow &window, const TMainActions &actions) : QWidget(&window)
{
    setObjectName(QStringLiteral("pnlClient"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("pnlHeader"));
    m_header->setFixedHeight(HeaderHeight);
    m_header->setAlignment(Qt::AlignCenter);
    setBold(m_header);
    m_header->setStyleSheet(QStringLiteral(
        "QLabel#pnlHeader { background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,"
        " stop: 0 #f6f7fb, stop: 1 #e2e6ef); border-bottom: 1px solid #c3c9d5; color: #1f2a44; }"));
    column->addWidget(m_header);
    // The order of the addWidget calls is the top-to-bottom order on screen.
    column->addWidget(createTopPanel(actions));
    column->addWidget(createToolbarPanel());
    m_grid = new TDayGrid(this);
    // Stretch factor 1 gives the grid all the height that the fixed-height header, top panel and
    // toolbar panel leave over.
    column->addWidget(m_grid, 1);
    window.setCentralWidget(this);
    // The status panels go on the window's status bar, not into this view's layout.
    createStatusPanels(window);
}

// The sign picture on the left, the tab pages on the right.
QWidget *TMainView::createTopPanel(const TMainActions &actions)
{
    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("pnlTop"));
    top->setFixedHeight(TopPanelHeight);
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->setSpacing(2);
    auto *picturePanel = new QWidget(top);
    picturePanel->setObjectName(QStringLiteral("pnlPicture"));
    picturePanel->setFixedSize(PicturePanelWidth, TopPanelHeight);
    m_picture = new QLabel(picturePanel);
    m_picture->setObjectName(QStringLiteral("imgZodiacSign"));
    // The label has a fixed 400 x 300 box at (1,1) and no layout, so it does not follow resizes,
    // and scaled contents fit any pixmap exactly into that box.
    m_picture->setGeometry(1, 1, 400, 300);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setScaledContents(true);
    topRow->addWidget(picturePanel);

    m_pages = new QTabWidget(top);
    m_pages->setObjectName(QStringLiteral("pcMain"));
    m_pages->setDocumentMode(false);
    // Stretch factor 1 lets the tab widget take all the width left after the fixed 402-pixel
    // picture panel and the 2-pixel spacing.
    topRow->addWidget(m_pages, 1);

    // Created without a parent; adding it to the sign page's layout reparents it.
    m_richSign = new QTextBrowser;
    m_richSign->setObjectName(QStringLiteral("richSign"));
    m_richSign->setReadOnly(true);
    // The browser does not follow clicked links itself, so clicking one does not replace the shown
    // document.
    m_richSign->setOpenLinks(false);
    m_richSign->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_richSign->setFrameShape(QFrame::NoFrame);
    QWidget *signPage = emptyPage("tsSign");
    signPage->layout()->addWidget(m_richSign);
    m_pages->addTab(signPage, QStringLiteral("Sign"));

    QWidget *dayPage = emptyPage("tsSelectedDay");
    auto *dayTools = new QToolBar(dayPage);
    dayTools->setObjectName(QStringLiteral("tbSelectedDay"));
    dayTools->setIconSize(QSize(20, 20));
    dayTools->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The toolbar shares these action objects with the rest of the window, so enabling or
    // disabling an action elsewhere updates these buttons too.
    dayTools->addAction(actions.NewNote);
    dayTools->addAction(actions.EditNoteAlarm);
    dayTools->addAction(actions.DeleteNoteAlarm);
    dayTools->addSeparator();
    dayTools->addAction(actions.Find);
    dayTools->addAction(actions.GoToDate);
    dayPage->layout()->addWidget(dayTools);
    m_selectedDayCaption = new QLabel(dayPage);
    m_selectedDayCaption->setObjectName(QStringLiteral("pnlSelectedDay"));
    m_selectedDayCaption->setFixedHeight(20);
    m_selectedDayCaption->setAlignment(Qt::AlignCenter);
    m_selectedDayCaption->setStyleSheet(QStringLiteral(
        "QLabel#pnlSelectedDay { background: #e8ebf3; border-top: 1px solid #d0d5e0;"
        " border-bottom: 1px solid #d0d5e0; color: #1f2a44; }"));
    setBold(m_selectedDayCaption);
    dayPage->layout()->addWidget(m_selectedDayCaption);
    // Tag 0 keeps this list apart from the grid's cell lists, which carry tags from 1 upward.
    m_selectedDayList = new TDayListBox(0, true, dayPage);
    m_selectedDayList->setObjectName(QStringLiteral("lboxSelectedDay"));
    // layout() returns a QLayout, whose addWidget takes no stretch factor. The cast to the
    // QVBoxLayout that emptyPage created allows stretch 1, so the list fills the page below the
    // toolbar and the caption.
    static_cast<QVBoxLayout *>(dayPage->layout())->addWidget(m_selectedDayList, 1);
    m_pages->addTab(dayPage, QStringLiteral("Selected day"));

    // These four pages are left empty here, each with its zero-margin layout ready to take
    // content.
    m_tasksPage = emptyPage("tsTasks");
    m_pages->addTab(m_tasksPage, QStringLiteral("Tasks"));
    m_scribblePage = emptyPage("tsScribble");
    m_pages->addTab(m_scribblePage, QStringLiteral("Scribble"));
    m_planetsPage = emptyPage("tsPlanets");
    m_pages->addTab(m_planetsPage, QStringLiteral("Planets"));
    m_moonPage = emptyPage("tsMoon");
    m_pages->addTab(m_moonPage, QStringLiteral("Moon"));
    return top;
}

// The year header over the sign buttons, then the navigation buttons.
QWidget *TMainView::createToolbarPanel()
{
    auto *toolbarPanel = new QWidget(this);
    toolbarPanel->setObjectName(QStringLiteral("pnlToolbar"));
    toolbarPanel->setFixedHeight(ToolbarPanelHeight);
    auto *toolRow = new QHBoxLayout(toolbarPanel);
    toolRow->setContentsMargins(0, 0, 0, 0);
    toolRow->setSpacing(0);
    m_signBar = new TSignBar(toolbarPanel);
    // AlignTop keeps the sign bar at its own height at the top of the 60-pixel panel instead of
    // stretching it.
    toolRow->addWidget(m_signBar, 0, Qt::AlignTop);
    toolRow->addSpacing(NavIndent);
    auto *nav = new QWidget(toolbarPanel);
    nav->setObjectName(QStringLiteral("tbNavigation"));
    auto *navRow = new QHBoxLayout(nav);
    // A top margin of the sign bar's header height plus 2 pixels drops the navigation buttons down
    // level with the sign buttons under the year header.
    navRow->setContentsMargins(0, TSignBar::HeaderHeight + 2, 0, 0);
    navRow->setSpacing(0);
    // The order of this table fixes each button's index in m_navButtons, which navButton callers
    // rely on.
    const struct
    {
        const char *name;
        const char *tip;
        QIcon icon;
    } navItems[] = {
        {"tbtnPrevYear", "Previous Year", TIcons::PreviousYear()},
        {"tbtnPrevSign", "Previous Sign", TIcons::PreviousSign()},
        {"tbtnToday", "Go to Today", TIcons::Today()},
        {"tbtnNextSign", "Next Sign", TIcons::NextSign()},
        {"tbtnNextYear", "Next Year", TIcons::NextYear()},
    };
    // The loop runs over m_navButtons' size of 5, so the table needs at least that many rows.
    for (size_t i = 0; i < m_navButtons.size(); ++i) {
        auto *b = new QToolButton(nav);
        b->setObjectName(QString::fromLatin1(navItems[i].name));
        b->setToolTip(QString::fromLatin1(navItems[i].tip));
        b->setAccessibleName(QString::fromLatin1(navItems[i].tip));
        b->setIcon(navItems[i].icon);
        b->setIconSize(QSize(24, 24));
        // Uses the same square size as the sign bar's buttons, so both rows match.
        b->setFixedSize(TSignBar::ButtonSize, TSignBar::ButtonSize);
        b->setAutoRaise(true);
        // With NoFocus, clicking a navigation button does not take keyboard focus away from the
        // grid or the lists.
        b->setFocusPolicy(Qt::NoFocus);
        navRow->addWidget(b);
        m_navButtons[i] = b;
    }
    // The trailing stretch keeps the buttons packed to the left as the window widens.
    navRow->addStretch(1);
    toolRow->addWidget(nav, 1);
    return toolbarPanel;
}

void TMainView::createStatusPanels(QMainWindow &window)
{
    QStatusBar *bar = window.statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(true);
    for (int i = 0; i < StatusPanelCount; ++i) {
        auto *panel = new QLabel(bar);
        // Object names count from 1, StatusPanel1 to StatusPanel5, while the array indices start
        // at 0.
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        panel->setMinimumWidth(StatusPanelWidths[size_t(i)]);
        // Panels 0 to 3 hold the date texts and are centred. Panel 4 is left-aligned and, through
        // its stretch factor of 1 below, takes the remaining width of the bar.
        panel->setAlignment(i < 4 ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        bar->addWidget(panel, i == 4 ? 1 : 0);
        m_statusPanels[size_t(i)] = panel;
    }
}

void TMainView::showDateStatus(const QStringList &texts)
{
    // Writes only the first four panels. A shorter list leaves the remaining panels' text
    // unchanged, extra entries are ignored, and panel 4 is never touched.
    for (int i = 0; i < 4 && i < texts.size(); ++i) {
        QLabel *panel = m_statusPanels[size_t(i)];
        panel->setText(texts[i]);
        // The needed width is the text's advance plus 6 pixels of padding plus the frame on both
        // sides; for example, a 100-pixel text in a 1-pixel frame needs 108.
        const int needed
            = panel->fontMetrics().horizontalAdvance(texts[i]) + 6 + 2 * panel->frameWidth();
        // The minimum only ever grows. With panel 0 at 160, a need of 108 changes nothing and a
        // need of 170 sets 170; a later, shorter text then keeps 170.
        if (panel->minimumWidth() < needed)
            panel->setMinimumWidth(needed);
    }
}
