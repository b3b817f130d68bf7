// The acquisition component over the scanner library's test driver, and
// over a helper that hangs or crashes.

#include "auxiliar.h"
#include "dialogs.h"
#include "dispositivo.h"
#include "dorviktwain.h"
#include "origemscanner.h"
#include "scannerteste.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Whether process `pid` has ended (gone, or dead and not yet collected).
bool terminado(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return true;
    const QByteArray s = f.readAll();
    const qsizetype i = s.lastIndexOf(')');
    return i < 0 || s.mid(i + 2, 1) == "Z";
}

// Waits, handling events, until process `pid` has ended; false after 30 s.
bool terminou(qint64 pid)
{
    const QDeadlineTimer prazo(30000);
    while (!terminado(pid)) {
        if (prazo.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

// The helper replaced by one that misbehaves (see falso/scanhelper_falso.cpp)
// and the time limits shortened, for one scope.
struct AuxiliarFalso {
    const QByteArray caminho = qgetenv("OS_SCANHELPER");
    const int limite = scanner::tempoLimite();
    const int graca = scanner::tempoCancelamento();
    AuxiliarFalso(const char* modo, int limiteMs, int gracaMs, const QByteArray& programa = OS_SCANHELPER_FALSO)
    {
        qputenv("OS_SCANHELPER", programa);
        qputenv("OS_SCANHELPER_FALSO", modo);
        scanner::defineTempoLimite(limiteMs);
        scanner::defineTempoCancelamento(gracaMs);
    }
    ~AuxiliarFalso()
    {
        qputenv("OS_SCANHELPER", caminho);
        qunsetenv("OS_SCANHELPER_FALSO");
        scanner::defineTempoLimite(limite);
        scanner::defineTempoCancelamento(graca);
    }
};

struct Scanner : ::testing::Test {
    std::unique_ptr<TDorvikTwain> twain;
    QList<QImage> imagens;
    QStringList eventos;

    void SetUp() override
    {
        scannerteste::comScannerDeTeste();
        dlg::setScripted(true);
        dlg::resetScript();
    }
    void TearDown() override
    {
        twain.reset();
        dlg::resetScript();
    }

    // The component with its source manager open and every event recorded;
    // each handler may ask for no more pictures.
    TDorvikTwain* abre(bool cancelaAposImagem = true)
    {
        twain = std::make_unique<TDorvikTwain>();
        twain->OnTwainAcquire = [this, cancelaAposImagem](TDorvikTwain*, int, const QImage& img, bool& cancel) {
            imagens << img;
            eventos << QStringLiteral("imagem");
            cancel = cancelaAposImagem;
        };
        twain->OnAcquireCancel = [this](TDorvikTwain*, int) { eventos << QStringLiteral("cancelado"); };
        twain->OnSourceDisable = [this](TDorvikTwain*, int) { eventos << QStringLiteral("desabilitado"); };
        twain->OnAcquireError = [this](TDorvikTwain*, int, int codigo, const QString& msg) {
            eventos << QStringLiteral("erro %1: %2").arg(codigo).arg(msg);
        };
        twain->SetLibraryLoaded(true);
        twain->SetSourceManagerLoaded(true);
        return twain.get();
    }

    // Scans from test:0 without its dialog.
    // The first scanner, loaded; nullptr, the failure told, when it does
    // not load.
    TTwainSource* primeiraCarregada()
    {
        TTwainSource* s = twain->Source(0);
        if (!s) {
            ADD_FAILURE() << "no scanner";
            return nullptr;
        }
        s->SetLoaded(true);
        if (!s->Loaded()) {
            ADD_FAILURE() << s->LastError().toStdString();
            return nullptr;
        }
        return s;
    }
    void digitaliza(const QList<std::pair<QString, QVariant>>& opcoes = {})
    {
        TTwainSource* s = primeiraCarregada();
        ASSERT_NE(s, nullptr);
        for (const auto& [nome, valor] : opcoes) {
            QString erro;
            ASSERT_TRUE(s->Dispositivo()->defineOpcao(nome, valor, &erro)) << erro.toStdString();
        }
        s->ShowUI = false;
        s->SetEnabled(true);
        EXPECT_FALSE(s->Enabled());
        s->SetLoaded(false);
    }
};

TEST_F(Scanner, StatesListAndDefaultSource)
{
    TDorvikTwain t;
    EXPECT_EQ(t.SourceCount(), 0); // nothing loaded
    t.SetSourceManagerLoaded(true);
    EXPECT_FALSE(t.SourceManagerLoaded()); // needs the library first
    t.SetLibraryLoaded(true);
    ASSERT_TRUE(t.LibraryLoaded());
    EXPECT_EQ(t.SourceCount(), 0);
    t.SetSourceManagerLoaded(true);
    ASSERT_EQ(t.SourceCount(), 2);
    EXPECT_EQ(t.Source(0)->DeviceName(), "test:0");
    EXPECT_EQ(t.Source(1)->DeviceName(), "test:1");
    EXPECT_EQ(t.Source(0)->Manufacturer, "Noname");
    EXPECT_EQ(t.Source(2), nullptr);
    EXPECT_EQ(t.Source(-2), nullptr);

    // the selection dialog: the chosen row becomes the default source
    dlg::queueModal([](QDialog* d) {
        auto* lista = d->findChild<QListWidget*>("lbOrigens");
        ASSERT_NE(lista, nullptr);
        EXPECT_EQ(lista->count(), 2);
        lista->setCurrentRow(1);
        d->findChild<QPushButton*>("BtnSelecionar")->click();
    });
    EXPECT_EQ(t.SelectSource(), 1);
    EXPECT_EQ(t.DefaultSourceIndex(), 1);
    EXPECT_EQ(t.Source(-1)->DeviceName(), "test:1");
    dlg::queueModal([](QDialog* d) { d->findChild<QPushButton*>("BtnCancelar")->click(); });
    EXPECT_EQ(t.SelectSource(), -1);

    // closing the source manager forgets the list
    t.SetSourceManagerLoaded(false);
    EXPECT_EQ(t.SourceCount(), 0);
    t.SetSourceManagerLoaded(true);
    EXPECT_EQ(t.SourceCount(), 2); // listed again
    EXPECT_EQ(t.Source(0)->DeviceName(), "test:0");
}

TEST_F(Scanner, LookingForScannersShowsTheBusyCursorAndKeepsTheWindowsGoing)
{
    // what the program's windows see while the scanner library works
    struct Visto {
        bool atendido = false;
        Qt::CursorShape cursor = Qt::ArrowCursor;
    };
    auto durante = [](Visto& v) {
        QTimer::singleShot(0, [&v] {
            v.atendido = true;
            if (const QCursor* c = QApplication::overrideCursor())
                v.cursor = c->shape();
        });
    };
    TDorvikTwain t;
    Visto iniciando;
    durante(iniciando);
    t.SetLibraryLoaded(true);
    EXPECT_TRUE(iniciando.atendido); // events were handled during the call
    EXPECT_EQ(iniciando.cursor, Qt::WaitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr); // and the cursor is back
    t.SetSourceManagerLoaded(true);
    Visto listando;
    durante(listando);
    EXPECT_EQ(t.SourceCount(), 2);
    EXPECT_TRUE(listando.atendido);
    EXPECT_EQ(listando.cursor, Qt::WaitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Scanner, NoScannerGivesNoSource)
{
    scannerteste::semScanner();
    abre();
    EXPECT_EQ(twain->SourceCount(), 0);
    EXPECT_EQ(twain->Source(-1), nullptr);
    EXPECT_EQ(twain->SelectSource(), -1);
    EXPECT_EQ(dlg::pendingModals(), 0);
}

TEST_F(Scanner, GreyFrameArrivesAsOneImage)
{
    abre();
    digitaliza();
    ASSERT_EQ(imagens.size(), 1);
    EXPECT_EQ(eventos, (QStringList{"imagem", "desabilitado"}));
    const QImage& img = imagens[0];
    EXPECT_EQ(img.size(), QSize(157, 196)); // 80 x 100 mm at 50 dpi
    EXPECT_EQ(img.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(qGray(img.pixel(10, 10)), 0); // the driver's solid black
    EXPECT_EQ(qRound(img.dotsPerMeterX() * 0.0254), 50);
    EXPECT_EQ(twain->OpenedSources(), 0);
}

TEST_F(Scanner, ColourAndLineArtMatchTheLibrarysOwnScanProgram)
{
    const QString scanimage = QStandardPaths::findExecutable(QStringLiteral("scanimage"));
    if (scanimage.isEmpty())
        GTEST_SKIP() << "scanimage not installed";
    struct Caso {
        const char* modo;
        int profundidade;
    };
    for (const Caso c : {Caso{"Color", 8}, Caso{"Color", 16}, Caso{"Gray", 1}, Caso{"Gray", 16}}) {
        SCOPED_TRACE(std::string(c.modo) + " " + std::to_string(c.profundidade));
        imagens.clear();
        eventos.clear();
        abre();
        digitaliza({{"mode", c.modo}, {"depth", c.profundidade}, {"test-picture", "Color pattern"}});
        twain.reset();
        ASSERT_EQ(imagens.size(), 1) << eventos.join(", ").toStdString();

        QProcess p;
        p.start(scanimage, {"-d", "test:0", "--mode", c.modo, "--depth", QString::number(c.profundidade),
                            "--test-picture", "Color pattern", "--format=png"});
        ASSERT_TRUE(p.waitForFinished(30000));
        QImage esperada;
        ASSERT_TRUE(esperada.loadFromData(p.readAllStandardOutput(), "PNG"));
        ASSERT_EQ(imagens[0].size(), esperada.size());
        int diferentes = 0;
        for (int y = 0; y < esperada.height(); ++y)
            for (int x = 0; x < esperada.width(); ++x) {
                const QRgb a = imagens[0].pixel(x, y);
                const QRgb b = esperada.pixel(x, y);
                // 16-bit samples keep their high byte; the other program may round
                if (qAbs(qRed(a) - qRed(b)) > 1 || qAbs(qGreen(a) - qGreen(b)) > 1 || qAbs(qBlue(a) - qBlue(b)) > 1)
                    ++diferentes;
            }
        EXPECT_EQ(diferentes, 0);
    }
}

TEST_F(Scanner, FeederGivesEveryPageUnlessCancelled)
{
    // the driver's feeder holds ten pages
    abre(false);
    digitaliza({{"source", "Automatic Document Feeder"}});
    EXPECT_EQ(imagens.size(), 10);
    EXPECT_EQ(eventos.last(), "desabilitado");
    EXPECT_FALSE(eventos.join(",").contains("erro"));

    imagens.clear();
    eventos.clear();
    abre(true);
    digitaliza({{"source", "Automatic Document Feeder"}});
    EXPECT_EQ(imagens.size(), 1);
    EXPECT_EQ(eventos, (QStringList{"imagem", "desabilitado"}));
}

TEST_F(Scanner, FailedReadIsReportedAndGivesNoImage)
{
    scannerteste::comScannerDeTeste("read-status-code SANE_STATUS_JAMMED");
    abre();
    digitaliza();
    EXPECT_TRUE(imagens.isEmpty());
    EXPECT_EQ(eventos, (QStringList{"erro 6: Papel preso no alimentador do scanner", "desabilitado"}));
}

TEST_F(Scanner, SourceDialogScansOrCancels)
{
    abre();
    TTwainSource* s = primeiraCarregada();
    ASSERT_NE(s, nullptr);

    // choices of the dialog go to the device
    dlg::queueModal([](QDialog* d) {
        auto* modo = d->findChild<QComboBox*>("cbModo");
        ASSERT_NE(modo, nullptr);
        EXPECT_EQ(modo->currentText(), "Tons de cinza");
        modo->setCurrentIndex(modo->findData("Color"));
        auto* resolucao = d->findChild<QComboBox*>("cbResolucao");
        EXPECT_EQ(resolucao->currentText(), "150");
        resolucao->setCurrentIndex(resolucao->findData(75));
        d->findChild<QPushButton*>("BtnDigitalizar")->click();
    });
    s->SetEnabled(true);
    ASSERT_EQ(imagens.size(), 1);
    EXPECT_EQ(imagens[0].format(), QImage::Format_RGB888);
    EXPECT_EQ(qRound(imagens[0].dotsPerMeterX() * 0.0254), 75);
    EXPECT_FALSE(s->Enabled());

    // the dialog's cancel button: a cancellation, no picture
    eventos.clear();
    dlg::queueModal([](QDialog* d) { d->findChild<QPushButton*>("BtnCancelar")->click(); });
    s->SetEnabled(true);
    EXPECT_EQ(eventos, (QStringList{"cancelado", "desabilitado"}));
    EXPECT_EQ(imagens.size(), 1);
}

TEST_F(Scanner, CancelDuringTheScanStopsIt)
{
    // a slow device (one byte per read): the cancel arrives while lines are still coming
    scannerteste::comScannerDeTeste("resolution 300.0\nread-limit true\nread-limit-size 1");
    abre();
    TTwainSource* s = primeiraCarregada();
    ASSERT_NE(s, nullptr);
    int progresso = 0;
    twain->OnAcquireProgress = [&](TDorvikTwain* t, int, int atual, int total) {
        ++progresso;
        EXPECT_EQ(total, 1180); // 100 mm at 300 dpi: 1181 lines
        if (atual >= 2)
            t->CancelaTransferencia(s);
    };
    s->ShowUI = false;
    s->SetEnabled(true);
    EXPECT_GT(progresso, 0);
    EXPECT_TRUE(imagens.isEmpty());
    EXPECT_EQ(eventos, (QStringList{"cancelado", "desabilitado"}));
}

TEST_F(Scanner, PageFinishedJustAsCancelIsPressedIsNotTaken)
{
    // the helper finishes the page exactly when the cancel reaches it, and
    // answers with it; no grace period runs out meanwhile
    AuxiliarFalso falso("pagina-no-cancela", 120000, 120000);
    abre();
    TTwainSource* s = primeiraCarregada();
    ASSERT_NE(s, nullptr);
    bool cancelou = false;
    dlg::queueModal([&cancelou](QDialog* d) { scannerteste::digitalizaECancelaAoAndar(d, cancelou); });
    s->ShowUI = true;
    s->SetEnabled(true);
    EXPECT_TRUE(cancelou);
    EXPECT_EQ(dlg::pendingModals(), 0);
    EXPECT_TRUE(imagens.isEmpty());
    EXPECT_EQ(eventos, (QStringList{"cancelado", "desabilitado"}));
    EXPECT_FALSE(s->Enabled());
}

TEST_F(Scanner, AnswerStillUnreadWhenCancelIsPressedIsCancelled)
{
    // the helper sends a scan's last line of progress and its answer in one
    // piece: the cancel pressed on that line finds the answer waiting unread
    AuxiliarFalso falso("pagina-junta", 120000, 120000);
    QString erro;
    auto d = scanner::Dispositivo::abre(QStringLiteral("falso:0"), &erro);
    ASSERT_TRUE(d) << erro.toStdString();

    // left alone, the page arrives: 3 x 2 samples of 1
    scanner::Leitura l = d->le();
    ASSERT_EQ(l.resultado, scanner::Resultado::Ok) << l.mensagem.toStdString();
    EXPECT_EQ(l.imagem.size(), QSize(3, 2));
    EXPECT_EQ(qGray(l.imagem.pixel(2, 1)), 1);
    d->termina();

    int linhas = 0;
    l = d->le([&](int, int) {
        ++linhas;
        d->cancela();
    });
    EXPECT_EQ(linhas, 1);
    EXPECT_EQ(l.resultado, scanner::Resultado::Cancelado);
    EXPECT_EQ(l.codigo, 2);
    EXPECT_EQ(l.mensagem, "Digitalização cancelada");
    EXPECT_TRUE(l.imagem.isNull());
    // the cancel holds until the batch ends: no other page is asked for
    EXPECT_EQ(d->le().resultado, scanner::Resultado::Cancelado);
    d->termina();
    EXPECT_EQ(d->le().resultado, scanner::Resultado::Ok);
    d->termina();

    // any other answer the same way: the list of scanners, its first line
    // read when Cancel is pressed, comes to nothing
    scanner::Auxiliar a;
    ASSERT_TRUE(a.inicia().ok);
    scanner::Resposta r = a.comando({QStringLiteral("LISTA")});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.dados.size(), 1);
    r = a.comando({QStringLiteral("LISTA")}, false, [&a](const QStringList&) { a.cancela(); });
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cancelado);
    EXPECT_EQ(r.codigo, 2);
    EXPECT_TRUE(r.dados.isEmpty());
    EXPECT_TRUE(r.campos.isEmpty());
    // the helper answered, so it goes on serving
    EXPECT_TRUE(a.vivo());
    r = a.comando({QStringLiteral("ALIMENTADOR")});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.campos, QStringList{"0"});
}

TEST_F(Scanner, FeederCancelledBetweenPagesScansNoFurtherPage)
{
    // a feeder of three pages whose helper takes no notice of a cancel
    AuxiliarFalso falso("alimentador", 120000, 120000);
    QPushButton* cancelar = nullptr;
    const auto digitalizaNoDialogo = [&] {
        TTwainSource* s = primeiraCarregada();
        ASSERT_NE(s, nullptr);
        dlg::queueModal([&cancelar](QDialog* d) {
            cancelar = d->findChild<QPushButton*>("BtnCancelar");
            QTest::mouseClick(d->findChild<QPushButton*>("BtnDigitalizar"), Qt::LeftButton);
        });
        s->ShowUI = true;
        s->SetEnabled(true);
        EXPECT_FALSE(s->Enabled());
        EXPECT_EQ(dlg::pendingModals(), 0);
    };

    // left alone, every page comes
    abre(false);
    digitalizaNoDialogo();
    ASSERT_EQ(imagens.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(qGray(imagens[i].pixel(0, 0)), i + 1);
    EXPECT_EQ(eventos, (QStringList{"imagem", "imagem", "imagem", "desabilitado"}));

    // the user presses Cancel while the first page is handed over: it is
    // kept, and the second is never scanned
    imagens.clear();
    eventos.clear();
    abre(false);
    twain->OnTwainAcquire = [&](TDorvikTwain*, int, const QImage& img, bool&) {
        imagens << img;
        eventos << QStringLiteral("imagem");
        ASSERT_NE(cancelar, nullptr);
        QTest::mouseClick(cancelar, Qt::LeftButton);
    };
    digitalizaNoDialogo();
    ASSERT_EQ(imagens.size(), 1);
    EXPECT_EQ(qGray(imagens[0].pixel(0, 0)), 1);
    EXPECT_EQ(eventos, (QStringList{"imagem", "cancelado", "desabilitado"}));
}

TEST_F(Scanner, PageTooLargeToBeShownAgainIsRefusedBeforeItIsRead)
{
    // 200 x 200 mm at 1200 dpi: 9.448 pixels a side (200 / 25,4 * 1200 =
    // 9.448,8), 89.264.704 in all, over the 80.000.000 the program decodes
    abre();
    digitaliza({{"resolution", 1200}, {"br-x", 200.0}, {"br-y", 200.0}});
    EXPECT_TRUE(imagens.isEmpty());
    EXPECT_EQ(eventos, (QStringList{"erro 1: A página digitalizada teria 9.448 x 9.448 pixels, mais do que o programa "
                                    "consegue mostrar (no máximo 80.000.000 pixels ao todo e 30.000 de lado).\n"
                                    "Digitalize com uma resolução menor.",
                                    "desabilitado"}));
}

TEST_F(Scanner, HelperThatHangsOrDiesIsEndedAndReported)
{
    const struct {
        const char* caso;
        const char* modo;
        bool cancela; // the user cancels the scan
        QStringList eventos;
    } casos[] = {
        {"cancelled, the helper does not stop", "dorme", true, {"cancelado", "desabilitado"}},
        {"no answer within the time limit", "dorme", false, {"erro 9: O scanner não respondeu", "desabilitado"}},
        {"the helper crashes", "morre", false,
         {"erro 9: O programa de acesso ao scanner terminou inesperadamente", "desabilitado"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        AuxiliarFalso falso(c.modo, 120000, 500);
        eventos.clear();
        abre();
        TTwainSource* s = twain->Source(0);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->DeviceName(), "falso:0");
        s->SetLoaded(true);
        ASSERT_TRUE(s->Loaded()) << s->LastError().toStdString();
        const qint64 pid = s->Dispositivo()->pid();
        ASSERT_GT(pid, 0);
        // a cancelled scan must not wait for the time limit
        scanner::defineTempoLimite(c.cancela ? 120000 : 1000);
        if (c.cancela)
            QTimer::singleShot(100, twain.get(), [this, s] { twain->CancelaTransferencia(s); });
        s->ShowUI = false;
        s->SetEnabled(true);
        EXPECT_EQ(eventos, c.eventos);
        EXPECT_TRUE(imagens.isEmpty());
        EXPECT_FALSE(s->Enabled());
        EXPECT_TRUE(terminou(pid));
        twain.reset();
    }
}

TEST_F(Scanner, DriverThatHangsOrCrashesWhileListingIsReportedNotTakenForNoScanner)
{
    const struct {
        const char* modo;
        QString erro;
    } casos[] = {
        {"lista-dorme", "O scanner não respondeu"},
        {"lista-morre", "O programa de acesso ao scanner terminou inesperadamente"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.modo);
        AuxiliarFalso falso(c.modo, 500, 500);
        TDorvikTwain t;
        t.SetLibraryLoaded(true);
        ASSERT_TRUE(t.LibraryLoaded());
        t.SetSourceManagerLoaded(true);
        EXPECT_EQ(t.SourceCount(), 0);
        EXPECT_EQ(t.ListError(), c.erro);
    }
}

TEST_F(Scanner, WhatADriverPrintsNeverMixesWithTheHelpersAnswers)
{
    // the helper's standard output is its standard error once it started;
    // the answers still arrive on the pipe the program reads
    QProcess p;
    p.setProgram(scannerteste::auxiliar());
    p.start();
    ASSERT_TRUE(p.waitForStarted(10000));
    ASSERT_TRUE(p.waitForReadyRead(30000));
    EXPECT_EQ(p.readLine(), "OK\n");
    const QString fd = QStringLiteral("/proc/%1/fd/").arg(p.processId());
    EXPECT_EQ(QFile::symLinkTarget(fd + "1"), QFile::symLinkTarget(fd + "2"));
    p.write("SAI\n");
    EXPECT_TRUE(p.waitForFinished(10000));
}

TEST_F(Scanner, HelperThatCannotStartLeavesTheLibraryUnloaded)
{
    const struct {
        const char* caso;
        QByteArray programa;
        QString erro;
    } casos[] = {
        {"never answers", OS_SCANHELPER_FALSO, "O scanner não respondeu"},
        {"missing", "/nonexistent/os_scanhelper",
         "O programa de acesso ao scanner não foi encontrado: /nonexistent/os_scanhelper"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        AuxiliarFalso falso("mudo", 500, 500, c.programa);
        TDorvikTwain t;
        t.SetLibraryLoaded(true);
        EXPECT_FALSE(t.LibraryLoaded());
        EXPECT_EQ(t.LibraryError(), c.erro);
        t.SetSourceManagerLoaded(true);
        EXPECT_EQ(t.SourceCount(), 0);
    }
}

TEST_F(Scanner, ComponentEndsAtOnceWhenTheHelperHangsAfterAJam)
{
    // the driver's hang after reporting the jam, as SANE's test driver does
    // now and then: the helper answers nothing more, not even its end
    AuxiliarFalso falso("emperra", 120000, 3000);
    abre();
    TTwainSource* s = primeiraCarregada();
    ASSERT_NE(s, nullptr);
    const qint64 pid = s->Dispositivo()->pid();
    s->ShowUI = false;
    s->SetEnabled(true);
    EXPECT_EQ(eventos, (QStringList{"erro 6: Papel preso no alimentador do scanner", "desabilitado"}));
    twain.reset();
    // gone without waiting for the helper, which is killed a moment later
    EXPECT_FALSE(terminado(pid));
    EXPECT_TRUE(terminou(pid));
}

TEST_F(Scanner, PaperJamsInARowNeverHang)
{
    // $OS_SCANNER_REPETICOES scans (20 unless set), each from a fresh
    // component as the order form does
    scannerteste::comScannerDeTeste("read-status-code SANE_STATUS_JAMMED");
    bool ok = false;
    int vezes = qEnvironmentVariableIntValue("OS_SCANNER_REPETICOES", &ok);
    if (!ok || vezes <= 0)
        vezes = 20;
    for (int i = 0; i < vezes; ++i) {
        SCOPED_TRACE(i);
        eventos.clear();
        abre();
        TTwainSource* s = primeiraCarregada();
        ASSERT_NE(s, nullptr);
        const qint64 pid = s->Dispositivo()->pid();
        s->ShowUI = false;
        s->SetEnabled(true);
        ASSERT_EQ(eventos, (QStringList{"erro 6: Papel preso no alimentador do scanner", "desabilitado"}));
        twain.reset();
        ASSERT_TRUE(terminou(pid));
    }
    EXPECT_TRUE(imagens.isEmpty());
}

} // namespace
