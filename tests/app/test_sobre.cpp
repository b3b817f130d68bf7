/*
 * Tests the About dialog's fixed texts, its size and version label, and its support, contact and
 * site constants. A click on the site label must pass exactly kSiteSistema to the desktop, Sair
 * must hide the dialog, and the form registry must open the dialog by its class name. The click is
 * caught by routing https to a local receiver object, so no browser starts.
 */
#include "dialogs.h"
#include "formregistry.h"
#include "formsapp.h"
#include "principal.h"
#include "sobre.h"
#include "verslab.h"

#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Receives the addresses the program asks the desktop to open.
class Navegador : public QObject {
    Q_OBJECT
public:
    QList<QUrl> abertos;
public slots:
    void abre(const QUrl& url) { abertos << url; }
};

} // namespace

TEST(Sobre, TextsVersionAndLink)
{
    TFrmSobre f(nullptr);
    EXPECT_EQ(f.windowTitle(), "Sobre");
    EXPECT_EQ(f.size(), QSize(409, 239));
    EXPECT_EQ(f.findChild<QLabel*>("Label1")->text(), "Ordem de Serviço");
    EXPECT_EQ(f.findChild<QLabel*>("VersionLabel1")->text(), QStringLiteral("Versão do Sistema: ") + OS_VERSAO_PROJETO);
    EXPECT_EQ(VersaoSistema(), OS_VERSAO_PROJETO);
    auto* versao = f.findChild<TVersionLabel*>("VersionLabel1");
    ASSERT_NE(versao, nullptr);
    EXPECT_EQ(versao->VersionResourceKey(), "FileVersion");
    EXPECT_EQ(versao->LangCharset(), "041604E4"); // the program's own translation entry
    EXPECT_EQ(versao->InfoString(), versao->text());
    EXPECT_EQ(f.findChild<QLabel*>("Label6")->text(), "E-mail: " + kEmailSuporte);
    EXPECT_EQ(f.findChild<QLabel*>("Label7")->text(), "E-mail: " + kEmailContato);
    auto* link = f.findChild<QLabel*>("Label4");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), kSiteSistema);
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);

    Navegador nav;
    // setUrlHandler calls the slot by the name "abre", so it must stay a public slot with this
    // signature. The handler is removed right after the click so that later tests get the default
    // handling again.
    QDesktopServices::setUrlHandler("https", &nav, "abre");
    f.show();
    QTest::mouseClick(link, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(nav.abertos.size(), 1);
    EXPECT_EQ(nav.abertos.first(), QUrl(kSiteSistema));

    f.findChild<QPushButton*>("BtnSair")->click();
    EXPECT_FALSE(f.isVisible());
}

TEST(Sobre, OpensFromTheMenu)
{
    dlg::setScripted(true);
    dlg::resetScript();
    RegistraFormsApp();
    TFrmPrincipal::setLogin(nullptr); // only the forms are wanted here
    QString titulo;
    // In scripted mode the queued callback gets the dialog that opens modally, and it records the
    // title while the dialog is open.
    dlg::queueModal([&](QDialog* d) { titulo = d->windowTitle(); });
    AbreForm("TFrmSobre", nullptr);
    EXPECT_EQ(titulo, "Sobre");
}

#include "test_sobre.moc"
