// The Planets and Moon tabs in the main window: when they are drawn, the
// hemisphere setting, and the hint under the mouse.

#include "core/sky/signlist.h"
#include "core/settings/settingsvalues.h"
#include "ui/app/fixture.h"
#include "ui/sky/moonview.h"
#include "ui/sky/planetsview.h"
#include "ui/sky/skyviews.h"

#include <QTabWidget>

namespace {

class SkyViewsTest : public MainFormTest
{
protected:
    void showTab(QWidget *page) { form->view().pages()->setCurrentWidget(page); }
    TSkyViews &sky() { return *form->skyViews(); }
};

TEST_F(SkyViewsTest, DrawsTheShownTabForTheSelectedDay)
{
    makeForm();
    ASSERT_TRUE(form->StartedUp());
    TMainView &view = form->view();
    EXPECT_EQ(view.planetsPage()->findChild<TPlanetsView *>(QStringLiteral("imgPlanets")),
              sky().planetsView());
    EXPECT_EQ(view.moonPage()->findChild<TMoonView *>(QStringLiteral("imgMoon")), sky().moonView());
    // Nothing is drawn while another tab is shown.
    EXPECT_TRUE(sky().planetsView()->image().isNull());
    EXPECT_TRUE(sky().moonView()->image().isNull());

    showTab(view.planetsPage());
    const QImage first = sky().planetsView()->image();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.height(), 274);
    EXPECT_EQ(first.width(), 1280);
    EXPECT_TRUE(form->calendar().signs()->inRange());
    EXPECT_TRUE(sky().moonView()->image().isNull());

    // Another day, a week on: the Moon has moved on.
    form->calendar().days().SelectDate(form->calendar().days().SelectedDate() + 7);
    EXPECT_NE(sky().planetsView()->image(), first);

    showTab(view.moonPage());
    const QImage moon = sky().moonView()->image();
    ASSERT_FALSE(moon.isNull());
    EXPECT_FALSE(sky().moonView()->fullMoon().isNull());

    // The settings dialog's OK with the other hemisphere turns the moon.
    ProgramSettings s;
    s.northernHemisphere = false;
    emit form->editing()->settingsAccepted(s);
    EXPECT_FALSE(sky().NorthernHemisphere());
    const QImage turned = sky().moonView()->image();
    EXPECT_NE(turned, moon);
    EXPECT_EQ(turned.pixel(2 + 135, 2 + 10), moon.pixel(2 + 134, 2 + 259));
    EXPECT_EQ(settings.ReadBool(QString::fromLatin1(SettingName::NorthernHemisphere), true), false);
}

TEST_F(SkyViewsTest, HemisphereFromTheSettings)
{
    settings.WriteBool(QString::fromLatin1(SettingName::NorthernHemisphere), false);
    makeForm();
    EXPECT_FALSE(sky().NorthernHemisphere());
}

TEST_F(SkyViewsTest, HintFollowsTheMouse)
{
    makeForm();
    showTab(form->view().planetsPage());
    TPlanetsView &view = *sky().planetsView();
    const TSign &sun = *form->calendar().signs()->body(TSignList::Sun);
    view.imgPlanetsMouseMove(QPoint(sun.x, sun.y), view.mapToGlobal(QPoint(sun.x, sun.y)));
    EXPECT_EQ(view.toolTip(), QStringLiteral("Sol"));
    EXPECT_TRUE(sun.highlighted);
    view.imgPlanetsMouseLeave();
    EXPECT_EQ(view.toolTip(), QString());
    EXPECT_FALSE(sun.highlighted);
}

} // namespace
