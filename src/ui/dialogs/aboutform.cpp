/*
 * Builds the About dialog in code. An icon column sits beside a text column holding the name,
 * version, tagline, a rule and a grid of the support and home page lines with their buttons, and a
 * Close row sits below. The mail and web buttons only emit supportRequested and homepageRequested,
 * leaving the action to whoever connects them; Close accepts the dialog.
 */
#include "ui/dialogs/aboutform.h"

#include "core/app/productinfo.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TAboutForm::TAboutForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About"));
    // Removes the title bar's context help button.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("imgIcon"));
    // The icon comes from the parent window, or else from the application; with no icon the label
    // stays empty but keeps its 80-pixel column.
    const QIcon appIcon = parent ? parent->windowIcon() : QApplication::windowIcon();
    if (!appIcon.isNull())
        icon->setPixmap(appIcon.pixmap(64, 64));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    icon->setFixedWidth(80);

    auto *name = new QLabel(ProductInfo::Name(), this);
    name->setObjectName(QStringLiteral("labProductName"));
    QFont nameFont = name->font();
    // Twice the label's default point size, in bold.
    nameFont.setPointSizeF(nameFont.pointSizeF() * 2.0);
    nameFont.setBold(true);
    name->setFont(nameFont);

    auto *version = new QLabel(ProductInfo::VersionLine(), this);
    version->setObjectName(QStringLiteral("labVersion"));

    auto *tagline = new QLabel(QStringLiteral("Your days, notes and tasks, read by the signs of the zodiac."),
                               this);
    tagline->setWordWrap(true);

    auto *rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);

    auto *supportLabel = new QLabel(QStringLiteral("Technical support: ") + ProductInfo::SupportAddress(),
                                    this);
    supportLabel->setObjectName(QStringLiteral("labSupport"));
    // Selectable so the address can be copied.
    supportLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *btnMail = new QPushButton(QStringLiteral("Compose New &Mail Message"), this);
    btnMail->setObjectName(QStringLiteral("btnMail"));
    // Not auto-default, so Enter keeps going to Close, the only default button.
    btnMail->setAutoDefault(false);

    auto *homeLabel = new QLabel(QStringLiteral("Home page: ") + ProductInfo::HomepageUrl().toString(),
                                 this);
    homeLabel->setObjectName(QStringLiteral("labHomepage"));
    homeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *btnWeb = new QPushButton(QStringLiteral("Open in New &Browser Window"), this);
    btnWeb->setObjectName(QStringLiteral("btnWeb"));
    btnWeb->setAutoDefault(false);

    auto *btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);

    auto *links = new QGridLayout;
    links->setHorizontalSpacing(16);
    links->setVerticalSpacing(8);
    links->addWidget(supportLabel, 0, 0);
    links->addWidget(btnMail, 0, 1);
    links->addWidget(homeLabel, 1, 0);
    links->addWidget(btnWeb, 1, 1);
    // Only the label column stretches, which keeps both buttons at the right edge.
    links->setColumnStretch(0, 1);

    auto *text = new QVBoxLayout;
    text->addWidget(name);
    text->addWidget(version);
    text->addSpacing(6);
    text->addWidget(tagline);
    text->addSpacing(10);
    text->addWidget(rule);
    text->addSpacing(6);
    text->addLayout(links);

    auto *top = new QHBoxLayout;
    top->addWidget(icon);
    top->addLayout(text, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addLayout(top);
    layout->addSpacing(12);
    layout->addLayout(buttons);

    connect(btnMail, &QPushButton::clicked, this, &TAboutForm::supportRequested);
    connect(btnWeb, &QPushButton::clicked, this, &TAboutForm::homepageRequested);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    // Fixed at the layout's preferred size, widened to at least 520 pixels; the height stays as
    // the hint gives it.
    setFixedSize(sizeHint().expandedTo(QSize(520, 0)));
}

void TAboutForm::keyPressEvent(QKeyEvent *event)
{
    // F11 is consumed here and never reaches QDialog's own key handling.
    if (event->key() == Qt::Key_F11) {
        emit helpRequested();
        return;
    }
    QDialog::keyPressEvent(event);
}
