#pragma once

#include "core/datetime/datetime.h"
#include "core/datetime/formatsettings.h"

#include <QObject>

class QTabWidget;
class QWidget;
class TMoonView;
class TOpenCalendar;
class TPlanetsView;

// The Planets and Moon tabs: puts their pictures on the two pages and draws
// the sky of the selected day when the day or the active tab changes, and
// the moon again when the hemisphere changes while its tab is shown.
class TSkyViews : public QObject
{
    Q_OBJECT
public:
    struct Pages
    {
        QTabWidget *tabs = nullptr;
        QWidget *planets = nullptr;
        QWidget *moon = nullptr;
    };
    // `calendar` (with its sky opened) and `formats` must outlive the views.
    // `pictureWidth` is the width the pictures are drawn to (at least 500).
    TSkyViews(TOpenCalendar &calendar, const Pages &pages, const TFormatSettings &formats,
              const QString &resourceFolder, int pictureWidth, QObject *parent = nullptr);

    // Draws the tab that is shown, if it is one of the two, for `date`.
    void ShowSkyForDate(TDateTime date);
    void SetNorthernHemisphere(bool northern);
    bool NorthernHemisphere() const { return m_northern; }

    TPlanetsView *planetsView() const { return m_planets; }
    TMoonView *moonView() const { return m_moon; }

private:
    void showForSelectedDay();

    TOpenCalendar &m_calendar;
    Pages m_pages;
    TPlanetsView *m_planets = nullptr;
    TMoonView *m_moon = nullptr;
    int m_width = 500;
    bool m_northern = true;
};
