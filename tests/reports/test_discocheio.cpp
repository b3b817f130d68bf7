// Every kind of file the program writes, on a small file system of the
// test's own that is full, then read-only: the older file of the same name
// stays byte for byte, no temporary file is left beside it, and the message
// names the cause in Portuguese.  The long saves are cancelled half-way.

#include "brpagestore.h"
#include "brpdfwriter.h"
#include "brcanvas.h"
#include "dialogs.h"
#include "documentoodt.h"
#include "fotoproduto.h"
#include "gravacaosegura.h"
#include "inifile.h"
#include "jpeg.h"
#include "output.h"
#include "protocolo.h"
#include "rawprint.h"
#include "termo.h"
#include "testsupport.h"
#include "textprint.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTimer>
#include <QToolButton>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A square image of side `lado` filled with one named colour, so each writer gets image data that
// is cheap to build and differs from the older file's text.
QImage quadro(const char* cor, int lado = 64)
{
    QImage img(lado, lado, QImage::Format_RGB32);
    img.fill(QColor(QString::fromLatin1(cor)));
    return img;
}

// A text-print job of `paginas` full pages, its errors collected.
struct Impressao {
    TTextPrint tp;
    QStringList erros;
    int cancelados = 0;
    // Builds a job of `paginas` pages of 60 lines each. NovaPagina is called only between pages,
    // so Impressao(3) writes 180 lines with two page breaks and no empty trailing page.
    explicit Impressao(int paginas)
    {
        // Every error the job reports is kept in `erros` instead of reaching the user, and each
        // cancellation is counted, so a test can check both after the save returns.
        tp.OnErro = [this](TTextPrint*, const QString& m) { erros << m; };
        tp.OnCancel = [this](TTextPrint*) { ++cancelados; };
        tp.TestarPorta = false;
        tp.Abrir();
        for (int p = 1; p <= paginas; ++p) {
            for (int l = 1; l <= 60; ++l)
                tp.ImpF(l, 1, QStringLiteral("Página %1 linha %2 ação técnica conserto").arg(p).arg(l));
            if (p < paginas)
                tp.NovaPagina();
        }
    }
    ~Impressao()
    {
        // OnErro is silenced before Abortar, so a message raised while aborting does not append to
        // `erros` while the object is being destroyed.
        tp.OnErro = [](TTextPrint*, const QString&) {};
        tp.Abortar();
    }
    // Empty when no error was reported, which is what an Escritor returns on success.
    QString mensagem() const { return erros.join(QLatin1Char('\n')); }
};

// One writer of the program: writes a new `alvo` and gives back its message
// (empty when it worked).
struct Escritor {
    const char* nome;
    QString arquivo;
    // Must return an empty QString when the write worked, and otherwise the program's message.
    std::function<QString(const QString& alvo)> grava;
};

class DiscoCheio : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Dialogs are scripted, so a message box does not wait for a user and queued answers such
        // as dlg::IDYES reply in the user's place.
        dlg::setScripted(true);
        dlg::resetScript();
        disco = std::make_unique<testsupport::DiscoPequeno>(dir.file(QStringLiteral("disco")));
        // If the small disk cannot be mounted, the test is skipped with the reason. TearDown still
        // runs and resets `disco` and the dialog script.
        if (!disco->montado())
            GTEST_SKIP() << disco->motivo().toStdString();
    }
    void TearDown() override
    {
        // The small disk is released first, and then dialogs go back to normal for the tests that
        // follow.
        disco.reset();
        dlg::resetScript();
        dlg::setScripted(false);
    }
    QString noDisco(const QString& nome) const { return disco->pasta() + QLatin1Char('/') + nome; }

    // Rebuilt on each call. The inputs some writers read (the chosen picture and the template) go
    // in "fora", outside the small disk, so filling it or making it read-only affects only the
    // writer's output.
    std::vector<Escritor> escritores()
    {
        const QString fora = dir.file(QStringLiteral("fora"));
        QDir().mkpath(fora);
        // the chosen picture, named as the one already stored
        const QString fotoEscolhida = fora + QStringLiteral("/foto.jpg");
        jpeg::save(quadro("blue"), fotoEscolhida, 90);
        const QString modelo = fora + QStringLiteral("/Doc001.odt");
        // Written here so the "termo preenchido" writer has a template to fill.
        GravaModeloTermoPadrao(modelo);
        return {
            {"arquivo de configuração", QStringLiteral("OrdemServico.ini"),
             [](const QString& alvo) {
                 IniFile ini(alvo);
                 try {
                     // A 300-character value makes the file larger than the older 3-line content,
                     // so the write cannot fit in space the older file already held.
                     ini.writeString(QStringLiteral("TARNELO"), QStringLiteral("CAMINHO"), QString(300, QLatin1Char('c')));
                 } catch (const IniError& e) {
                     return e.message();
                 }
                 return QString();
             }},
            {"imagem JPEG", QStringLiteral("OS 00000001.jpeg"),
             [](const QString& alvo) {
                 QString erro;
                 return jpeg::save(quadro("red", 256), alvo, 95, &erro) ? QString() : erro;
             }},
            {"foto do produto", QStringLiteral("foto.jpg"),
             [fotoEscolhida](const QString& alvo) {
                 // The function is given only the destination folder. The copy keeps the chosen
                 // picture's name, which is why this writer's file is "foto.jpg".
                 const FotoCopiada c = CopiaFotoProduto(fotoEscolhida, QFileInfo(alvo).path(), 0);
                 return c.ok ? QString() : c.erro;
             }},
            {"documento extraído", QStringLiteral("OS000000011.jpg"),
             [](const QString& alvo) {
                 QString erro;
                 return gravacao::grava(alvo, jpeg::encode(quadro("green", 256), 95), &erro) ? QString() : erro;
             }},
            {"modelo do termo", QStringLiteral("Doc001.odt"),
             [](const QString& alvo) {
                 QString erro;
                 return GravaModeloTermoPadrao(alvo, &erro) ? QString() : erro;
             }},
            {"termo preenchido", QStringLiteral("00000001.odt"),
             [modelo](const QString& alvo) {
                 QString erro;
                 // A 2000-character value gives the filled document enough content to need room on
                 // the disk.
                 return PreencheDocumento(modelo, alvo, {{QStringLiteral("CLIENTE"), QString(2000, QLatin1Char('Z'))}},
                                          &erro)
                     ? QString()
                     : erro;
             }},
            {"relatório gravado", QStringLiteral("Lista.BRP"),
             [](const QString& alvo) {
                 TBRPageList paginas;
                 paginas.Start(1 << 20);
                 for (int p = 1; p <= 3; ++p) {
                     TBRRecordingCanvas canvas(QSize(794, 1123), 96);
                     for (int i = 0; i < 40; ++i)
                         canvas.textOut(40, 40 + i * 20, TBRTextAlign::Left,
                                        QStringLiteral("Página %1 linha %2").arg(p).arg(i));
                     paginas.AddPage(canvas.page());
                 }
                 paginas.Finish();
                 try {
                     paginas.SaveToFile(alvo);
                 } catch (const EBRError& e) {
                     return e.message();
                 }
                 return QString();
             }},
            {"documento PDF", QStringLiteral("Lista.pdf"),
             [](const QString& alvo) {
                 TPDFDocument pdf;
                 try {
                     // Even a document with no pages is written out, so this writer still creates
                     // a file.
                     pdf.WriteDocument(alvo);
                 } catch (const EBRError& e) {
                     return e.message();
                 }
                 return QString();
             }},
            {"impressão gravada (.TPF)", QStringLiteral("Ordem.TPF"),
             [](const QString& alvo) {
                 Impressao i(3);
                 i.tp.GravaArquivoTPF(alvo);
                 return i.mensagem();
             }},
            {"texto gravado (.TXT)", QStringLiteral("Ordem.TXT"),
             [](const QString& alvo) {
                 Impressao i(3);
                 i.tp.GravaArquivoTXT(alvo);
                 return i.mensagem();
             }},
            {"arquivo de impressora (.PRN)", QStringLiteral("Ordem.PRN"),
             [](const QString& alvo) {
                 Impressao i(3);
                 i.tp.GravaArquivoPRN(alvo);
                 return i.mensagem();
             }},
            {"porta que é um arquivo", QStringLiteral("porta.prn"),
             [](const QString& alvo) {
                 rawprint::PortFile f;
                 // `open` and `close` each return an error number, 0 meaning success. A failure in
                 // either is turned into the port's message using the path and cause the PortFile
                 // reports.
                 int e = f.open(alvo);
                 if (e == 0) {
                     f.write(QByteArray(8000, 'p'));
                     e = f.close();
                 }
                 return e == 0 ? QString() : textprint::portErrorMessage(alvo, f.path(), e, false, f.cause());
             }},
            {"imagem digitalizada", QStringLiteral("OS 00000001.osimg"),
             [](const QString& alvo) {
                 QString erro;
                 return scanner::protocolo::gravaImagem(quadro("yellow", 128), alvo, &erro) ? QString() : erro;
             }},
        };
    }

    testsupport::ScratchDir dir;
    std::unique_ptr<testsupport::DiscoPequeno> disco;
};

} // namespace

TEST_F(DiscoCheio, EveryWriterLeavesTheOlderFileWholeAndNamesTheCause)
{
    // About 150 bytes, smaller than any writer's output; the ini value alone is 300 characters.
    const QByteArray antigo = QByteArray("conteúdo anterior, que deve ficar como estava\r\n").repeated(3);
    // The causes expected here are the same texts gravacao::causa gives for ENOSPC and EROFS in
    // the last test.
    const struct {
        const char* situacao;
        bool cheio;
        QString causa;
    } situacoes[] = {{"disco cheio", true, QStringLiteral("não há espaço no disco")},
                     {"disco somente leitura", false, QStringLiteral("disco somente leitura")}};
    for (const Escritor& e : escritores()) {
        SCOPED_TRACE(e.nome);
        const QString alvo = noDisco(e.arquivo);
        // the writer works on room to spare
        ASSERT_EQ(e.grava(alvo), QString());
        // The new content must differ from `antigo`, so finding `antigo` after a failed write
        // shows the older file survived.
        ASSERT_NE(testsupport::conteudo(alvo), antigo);
        ASSERT_EQ(disco->arquivos(), QStringList{e.arquivo});
        for (const auto& s : situacoes) {
            SCOPED_TRACE(s.situacao);
            // The older file is put back before the disk is filled or locked, so it already sits
            // on the disk.
            testsupport::gravaArquivo(alvo, antigo);
            if (s.cheio)
                disco->enche();
            else
                ASSERT_TRUE(disco->somenteLeitura(true));
            const QString mensagem = e.grava(alvo);
            EXPECT_TRUE(mensagem.contains(s.causa)) << mensagem.toStdString();
            EXPECT_EQ(testsupport::conteudo(alvo), antigo);
            // Only the target is on the disk, so the failed write left no temporary file beside
            // it.
            EXPECT_EQ(disco->arquivos(), QStringList{e.arquivo});
            // Both are undone whatever was applied. Writing is restored first, so `esvazia` can
            // free the space.
            disco->somenteLeitura(false);
            disco->esvazia();
        }
        // Removed so the next writer starts on an empty disk, where `arquivos()` must list only
        // its own file.
        QFile::remove(alvo);
    }
}

// Esc, then "Sim", while "Gravando": the save stops half-way, the older
// file stays as it was and the user is told it was cancelled.
TEST_F(DiscoCheio, ASaveCancelledHalfWayLeavesTheOlderFile)
{
    const QByteArray antigo("impressão anterior\r\n");
    const struct {
        const char* arquivo;
        std::function<bool(TTextPrint&, const QString&)> grava;
    } saves[] = {
        {"Ordem.TPF", [](TTextPrint& tp, const QString& a) { return tp.GravaArquivoTPF(a); }},
        {"Ordem.TXT", [](TTextPrint& tp, const QString& a) { return tp.GravaArquivoTXT(a); }},
        {"Ordem.PRN", [](TTextPrint& tp, const QString& a) { return tp.GravaArquivoPRN(a); }},
    };
    for (const auto& s : saves) {
        SCOPED_TRACE(s.arquivo);
        // This file lives in the scratch folder, not on the small disk, so only the cancellation
        // can stop the save.
        const QString alvo = dir.file(QString::fromLatin1(s.arquivo));
        testsupport::gravaArquivo(alvo, antigo);
        // Sixty pages make the save long enough that the progress form is still up when the click
        // below arrives.
        Impressao i(60);
        // The progress form's button, then "Sim" to "Deseja realmente Cancelar ?".
        dlg::queueAnswer(dlg::IDYES);
        // Runs when the event loop first turns during the save. It clicks SpeedButton1 on
        // whichever visible top-level window has one, which is the progress form.
        QTimer::singleShot(0, [] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* b = w->findChild<QToolButton*>(QStringLiteral("SpeedButton1")); b && w->isVisible())
                    b->click();
            }
        });
        EXPECT_FALSE(s.grava(i.tp, alvo));
        // Exactly one cancellation is reported, and the error below is its only message.
        EXPECT_EQ(i.cancelados, 1);
        EXPECT_EQ(i.erros, QStringList{QStringLiteral("Gravação cancelada...\n\nArquivo: %1\nNada foi gravado.").arg(alvo)});
        EXPECT_EQ(testsupport::conteudo(alvo), antigo);
        // Hidden files are listed too, so a temporary file left by the stopped save would show up
        // here.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QString::fromLatin1(s.arquivo)});
        QFile::remove(alvo);
    }
}

// A folder the user cannot write (only a user other than root meets it):
// the port file's message keeps its number and names the cause.
TEST(MensagensDeGravacao, CausesInPortuguese)
{
    const struct {
        int codigo;
        QString caminho, causa;
    } casos[] = {
        {ENOSPC, "/x", "não há espaço no disco"},
        {EDQUOT, "/x", "não há espaço no disco"},
        {EACCES, "/home/loja", "sem permissão para gravar em /home/loja"},
        {EPERM, "/home/loja", "sem permissão para gravar em /home/loja"},
        {EROFS, "/mnt/pendrive", "disco somente leitura"},
        {ENOENT, "/sem/pasta", "/sem/pasta não existe"},
        {ENOTDIR, "/um/arquivo", "/um/arquivo é um arquivo, não uma pasta"},
        {gravacao::kCancelado, "/x", "gravação cancelada"},
    };
    // Each errno maps to one Portuguese cause. For permission errors and missing paths, the path
    // given is named in the text.
    for (const auto& c : casos)
        EXPECT_EQ(gravacao::causa(c.codigo, c.caminho), c.causa) << c.codigo;
    // The message keeps "Error #03", the errno 13, and the cause, which names the folder
    // /home/loja rather than the file.
    EXPECT_EQ(textprint::portErrorMessage(QStringLiteral("/home/loja/Ordem.PRN"), QStringLiteral("/home/loja/Ordem.PRN"),
                                          EACCES, false),
              QStringLiteral("Erro #03 - I/O /home/loja/Ordem.PRN 13: sem permissão para gravar em /home/loja; "
                             "nada foi gravado."));
}
