#pragma once

#include <QWidget>
#include <array>

class QLabel;
class QMainWindow;
class QTabWidget;
class QTextBrowser;
class QToolButton;
class TDayGrid;
class TDayListBox;
class TMainActions;
class TSignBar;

// What the main window shows: the header line, the sign picture beside the
// tab pages, the sign and navigation toolbars, the 42-cell grid and the
// status bar panels. Only widgets and their layout; the window's parts fill
// them in.
class TMainView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MinimumWidth = 800;
    static constexpr int MinimumHeight = 680;
    static constexpr int StatusPanelCount = 5;

    // Becomes the window's central widget and fills its status bar. The
    // selected-day toolbar shows commands of `actions`.
    TMainView(QMainWindow &window, const TMainActions &actions);

    QLabel *header() const { return m_header; }
    QLabel *picture() const { return m_picture; }
    QTabWidget *pages() const { return m_pages; }
    QTextBrowser *richSign() const { return m_richSign; }
    QLabel *selectedDayCaption() const { return m_selectedDayCaption; }
    TDayListBox *selectedDayList() const { return m_selectedDayList; }
    // Pages filled by other windows.
    QWidget *tasksPage() const { return m_tasksPage; }
    QWidget *scribblePage() const { return m_scribblePage; }
    QWidget *planetsPage() const { return m_planetsPage; }
    QWidget *moonPage() const { return m_moonPage; }
    TSignBar *signBar() const { return m_signBar; }
    // 0 Previous Year, 1 Previous Sign, 2 Go to Today, 3 Next Sign, 4 Next Year.
    QToolButton *navButton(int index) const { return m_navButtons[size_t(index)]; }
    TDayGrid *grid() const { return m_grid; }
    // 0 selected date, 1 day of year, 2 day number, 3 sign, 4 waiting action.
    QLabel *statusPanel(int index) const { return m_statusPanels[size_t(index)]; }

    // Shows the four date texts; the panels widen to their text and never
    // narrow, so they do not jump back and forth while the user moves
    // through the days.
    void showDateStatus(const QStringList &texts);

private:
    QWidget *createTopPanel(const TMainActions &actions);
    QWidget *createToolbarPanel();
    void createStatusPanels(QMainWindow &window);

    QLabel *m_header = nullptr;
    QLabel *m_picture = nullptr;
    QTabWidget *m_pages = nullptr;
    QTextBrowser *m_richSign = nullptr;
    QLabel *m_selectedDayCaption = nullptr;
    TDayListBox *m_selectedDayList = nullptr;
    QWidget *m_tasksPage = nullptr;
    QWidget *m_scribblePage = nullptr;
    QWidget *m_planetsPage = nullptr;
    QWidget *m_moonPage = nullptr;
    TSignBar *m_signBar = nullptr;
    std::array<QToolButton *, 5> m_navButtons{};
    TDayGrid *m_grid = nullptr;
    std::array<QLabel *, StatusPanelCount> m_statusPanels{};
};
