/*
 * Paints a borderless splash window with the product title and description centred over a diagonal
 * white-to-blue gradient inside a one-pixel frame, and moves it to the middle of the primary
 * screen as it is built.
 */
#include "splash.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

TFrmSplash::TFrmSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FrmSplash"));
    // The size is fixed before centring, so the centre computed from rect() is the final one.
    setFixedSize(539, 236);
    auto* lay = new QVBoxLayout(this);
    auto* titulo = new QLabel(QStringLiteral("Ordem de Serviço"), this);
    titulo->setObjectName(QStringLiteral("Label1"));
    QFont f = titulo->font();
    f.setPointSize(24);
    f.setBold(true);
    titulo->setFont(f);
    titulo->setAlignment(Qt::AlignCenter);
    auto* contato = new QLabel(QStringLiteral("Controle de ordens de serviço para assistências técnicas"), this);
    contato->setObjectName(QStringLiteral("Label2"));
    contato->setAlignment(Qt::AlignCenter);
    // Stretches above and below keep the two labels centred vertically.
    lay->addStretch();
    lay->addWidget(titulo);
    lay->addWidget(contato);
    lay->addStretch();
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TFrmSplash::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    g.setColorAt(1, QColor(0xA6, 0xCA, 0xF0));
    p.fillRect(rect(), g);
    p.setPen(QColor(0x73, 0x70, 0x9C));
    // Shrunk by one pixel so the right and bottom sides of the frame are drawn inside the window.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
