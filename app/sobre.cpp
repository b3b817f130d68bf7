/*
 * Builds the fixed-size modal about dialog. It holds a group with the title, a description, a
 * painted logo and a clickable site label, then the support contact lines, a version label and a
 * Sair button. The site label has no click signal, so the dialog installs itself as the label's
 * event filter and opens the site on a left-button release. VersaoSistema returns the version text
 * the build supplies through OS_VERSAO_SISTEMA.
 */
#include "sobre.h"

#include "verslab.h"

#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#ifndef OS_VERSAO_SISTEMA
// Fallback when the build does not define the macro, so VersaoSistema still returns a text in
// version form.
#define OS_VERSAO_SISTEMA "0.0.0"
#endif

namespace {

// The product's picture: a gradient with the product's initials.
class Logotipo : public QWidget {
public:
    // The fixed size keeps the layouts from stretching the painted picture.
    explicit Logotipo(QWidget* parent) : QWidget(parent) { setFixedSize(161, 65); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Diagonal gradient from the top-left corner to the bottom-right one.
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
        g.setColorAt(1, QColor(0xA6, 0xCA, 0xF0));
        p.fillRect(rect(), g);
        p.setPen(QColor(0x73, 0x70, 0x9C));
        // Shrunk by one pixel so the right and bottom sides of the frame fall inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        QFont f = font();
        f.setPointSize(26);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(0x1F, 0x3F, 0x7F));
        // Drawn after the fill and the frame so the initials sit on top, centred in the whole
        // rectangle.
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("OS"));
    }
};

} // namespace

QString VersaoSistema()
{
    return QStringLiteral(OS_VERSAO_SISTEMA);
}

TFrmSobre::TFrmSobre(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmSobre"));
    setWindowTitle(QStringLiteral("Sobre"));
    setModal(true);
    setFixedSize(409, 239);

    auto* grupo = new QGroupBox(this);
    grupo->setObjectName(QStringLiteral("GroupBox1"));
    auto* titulo = new QLabel(QStringLiteral("Ordem de Serviço"), grupo);
    titulo->setObjectName(QStringLiteral("Label1"));
    QFont ft = titulo->font();
    ft.setPointSize(16);
    ft.setBold(true);
    titulo->setFont(ft);
    auto* autor = new QLabel(QStringLiteral("Controle de ordens de serviço para assistências técnicas"), grupo);
    autor->setObjectName(QStringLiteral("Label2"));
    autor->setWordWrap(true);
    auto* imagem = new Logotipo(grupo);
    imagem->setObjectName(QStringLiteral("Image1"));
    // Made to look like a link with underline, blue text and a hand cursor; the click itself is
    // handled in eventFilter.
    Label4 = new QLabel(kSiteSistema, grupo);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setCursor(Qt::PointingHandCursor);
    QFont fl = Label4->font();
    fl.setUnderline(true);
    Label4->setFont(fl);
    QPalette pl = Label4->palette();
    pl.setColor(QPalette::WindowText, Qt::blue);
    Label4->setPalette(pl);
    // Without this filter a click on the label would do nothing, because Label4Click is reached
    // only from eventFilter.
    Label4->installEventFilter(this);

    auto* lg = new QVBoxLayout(grupo);
    lg->addWidget(titulo);
    auto* meio = new QHBoxLayout;
    meio->addWidget(autor, 1, Qt::AlignTop);
    meio->addWidget(imagem, 0, Qt::AlignTop);
    lg->addLayout(meio);
    lg->addWidget(Label4);

    auto* telefone = new QLabel(QStringLiteral("Suporte: ") + kTelefoneSuporte, this);
    telefone->setObjectName(QStringLiteral("Label5"));
    auto* email1 = new QLabel(QStringLiteral("E-mail: ") + kEmailSuporte, this);
    email1->setObjectName(QStringLiteral("Label6"));
    auto* email2 = new QLabel(QStringLiteral("E-mail: ") + kEmailContato, this);
    email2->setObjectName(QStringLiteral("Label7"));
    // the file version from the program's version resource
    auto* versao = new TVersionLabel(this);
    versao->setObjectName(QStringLiteral("VersionLabel1"));
    versao->setVersionResource(TVersionLabel::vrFileVersion);
    versao->setVersionResourceKey(QStringLiteral("FileVersion"));
    versao->setInfoPrefix(QStringLiteral("Versão do Sistema:"));
    versao->setShowInfoPrefix(true);
    versao->setLangCharset(QStringLiteral("-1"));

    auto* sair = new QPushButton(QStringLiteral("Sair"), this);
    sair->setObjectName(QStringLiteral("BtnSair"));
    connect(sair, &QPushButton::clicked, this, &QDialog::close);

    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(grupo, 1);
    raiz->addWidget(telefone);
    raiz->addWidget(email1);
    raiz->addWidget(email2);
    auto* rodape = new QHBoxLayout;
    rodape->addWidget(versao, 1);
    rodape->addWidget(sair);
    raiz->addLayout(rodape);

    // Centred on the screen the dialog belongs to; with no screen the position is left as it is.
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void TFrmSobre::Label4Click()
{
    QDesktopServices::openUrl(QUrl(kSiteSistema));
}

bool TFrmSobre::eventFilter(QObject* obj, QEvent* ev)
{
    // Only a left-button release on Label4 opens the site; presses and other buttons reach the
    // label as usual.
    if (obj == Label4 && ev->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(ev)->button() == Qt::LeftButton) {
        Label4Click();
        // Returning true consumes the release so it gets no further handling.
        return true;
    }
    return QDialog::eventFilter(obj, ev);
}
