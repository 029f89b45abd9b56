/*
 * Ties the calendar's day selection and the tab widget to the Planets and Moon pictures. The
 * constructor creates both views on their pages and listens for a selected date and for a tab
 * change. Each of these leads to ShowSkyForDate, which draws only the page currently shown, so a
 * hidden page is drawn when it becomes current. The hemisphere choice is kept here and handed to
 * the moon picture.
 */
#include "ui/sky/skyviews.h"

#include "core/app/opencalendar.h"
#include "core/sky/signlist.h"
#include "ui/sky/moonview.h"
#include "ui/sky/planetsview.h"

#include <QLayout>
#include <QTabWidget>

TSkyViews::TSkyViews(TOpenCalendar &calendar, const Pages &pages, const TFormatSettings &formats,
                     const QString &resourceFolder, int pictureWidth, QObject *parent)
    : QObject(parent), m_calendar(calendar), m_pages(pages),
      m_width(std::max(pictureWidth, int(TPlanetsView::DesignWidth)))
{
    TSignList *signs = calendar.signs();
    Q_ASSERT(signs);
    m_planets = new TPlanetsView(*signs, formats, resourceFolder, pages.planets);
    m_moon = new TMoonView(formats, resourceFolder, pages.moon);
    // A page without a layout gets no widget added, though the view still has that page as its
    // parent.
    for (auto [page, view] : {std::pair<QWidget *, QWidget *>{pages.planets, m_planets},
                              std::pair<QWidget *, QWidget *>{pages.moon, m_moon}}) {
        if (page->layout())
            page->layout()->addWidget(view);
    }

    connect(&calendar.days(), &TVisibleDays::dateSelected, this,
            [this](TDateTime date, int) { ShowSkyForDate(date); });
    connect(pages.tabs, &QTabWidget::currentChanged, this, [this] { showForSelectedDay(); });
}

void TSkyViews::showForSelectedDay()
{
    ShowSkyForDate(m_calendar.days().SelectedDate());
}

void TSkyViews::ShowSkyForDate(TDateTime date)
{
    TSignList *signs = m_calendar.signs();
    QWidget *current = m_pages.tabs->currentWidget();
    // The selected day at 00:00.
    date = DateOf(date);
    if (current == m_pages.planets) {
        // UpdateSky must come first, since Redraw draws whatever the sign list last computed.
        signs->UpdateSky(date);
        m_planets->Redraw(m_width);
    } else if (current == m_pages.moon) {
        m_moon->ShowMoon(signs->GetMoonPhaseInfo(date), m_northern, m_width);
    }
}

void TSkyViews::SetNorthernHemisphere(bool northern)
{
    if (northern == m_northern)
        return;
    m_northern = northern;
    // Only a shown Moon page is redrawn at once; a hidden one picks up the new hemisphere when its
    // tab is chosen.
    if (m_pages.tabs->currentWidget() == m_pages.moon)
        showForSelectedDay();
}
