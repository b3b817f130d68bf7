/*
 * Builds and sends out the discharge term of a service order. CarregaOrdemTermo reads the order
 * and its client, TFrmTermo adds the typed fields, and CamposTermo turns them into placeholder
 * values. PreencheDocumento then fills a copy of the template, whose existence PreparaModeloTermo
 * has made sure of. The filled file goes to a replaceable output function, by default saidaPadrao,
 * which either shows page images in TFrmVisualizaDocumento or has the office suite make a PDF for
 * the print queue. Every run of the office suite passes through ExecutaSuiteEscritorio and
 * executa, which wait in a nested event loop with a time limit.
 */
#include "relatorio.h"
#include "processofilho.h"
#include "termo.h"

#include "arquivoexterno.h"
#include "cursorespera.h"
#include "database.h"
#include "dialogs.h"
#include "formatos.h"
#include "digitacao.h"
#include "documentoodt.h"
#include "formregistry.h"
#include "gravacaosegura.h"
#include "gravalog.h"
#include "rawprint.h"
#include "rotinas.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QProcess>
#include <QStandardPaths>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

const QString kAtencao = QStringLiteral("Atenção ! ! ! ");

// Default output. Viewing needs no check for the suite here, because PaginasDocumento checks for
// it itself. Printing converts the document to PDF in a temporary folder, which is removed when
// this returns, and hands that PDF to the default queue or, lacking one, to the first queue
// listed.
bool saidaPadrao(const QString& arquivo, relatorio::Saida saida, QString* erro)
{
    const QString programa = ProgramaSuiteEscritorio();
    if (saida == relatorio::Saida::Visualizar)
        return VisualizaDocumento(arquivo, erro);
    if (programa.isEmpty()) {
        if (erro)
            *erro = QStringLiteral("Não há processador de textos instalado para imprimir o documento %1")
                        .arg(QDir::toNativeSeparators(arquivo));
        return false;
    }
    // The suite's own printing, headless, reaches no spooler and still ends
    // well: it makes a PDF, and the spooler's default printer gets that.
    auto falhou = [&](const QString& texto) {
        if (erro)
            *erro = QStringLiteral("Falha ao imprimir o documento %1\n%2").arg(QDir::toNativeSeparators(arquivo), texto);
        return false;
    };
    QTemporaryDir pasta(QDir::tempPath() + QStringLiteral("/ordemservico-termo-XXXXXX"));
    QString falha;
    if (!pasta.isValid())
        return falhou(QStringLiteral("Não foi possível criar a pasta temporária do documento."));
    if (!ExecutaSuiteEscritorio({QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"),
                                 pasta.path(), arquivo},
                                &falha))
        return falhou(falha);
    // The suite names its output after the input's base name, e.g. "/docs/00000042.odt" becomes
    // "<tmp>/00000042.pdf"; a successful exit with no such file still counts as failure.
    const QString pdf = QDir(pasta.path()).filePath(QFileInfo(arquivo).completeBaseName() + QStringLiteral(".pdf"));
    if (!QFileInfo::exists(pdf))
        return falhou(QStringLiteral("O processador de textos não gerou o documento para impressão."));
    QString fila = rawprint::defaultPrinter();
    if (fila.isEmpty() && !rawprint::printerNames().isEmpty())
        fila = rawprint::printerNames().first();
    // With no queue at all, the text of relatorio's no-printer exception is reused, so both
    // printer checks show the same message.
    if (fila.isEmpty())
        return falhou(QString::fromLatin1(relatorio::SemImpressora().what()));
    QString recusa;
    bool naFila = false;
    // A zero result is the unsuccessful path; the job is titled with the document's file name
    // rather than the temporary PDF's.
    if (rawprint::printFile(fila, pdf, QFileInfo(arquivo).fileName(), &falha, &recusa, &naFila) == 0) {
        // When naFila is set, erro gets a "not printed yet" text with the queue's detail instead
        // of a failure text, though false is still returned.
        if (naFila) {
            // handed over, not printed yet: no failure (the job is followed on)
            if (erro)
                *erro = QStringLiteral("O documento %1 ainda não foi impresso.\n%2")
                            .arg(QDir::toNativeSeparators(arquivo), falha);
            return false;
        }
        // A refusal reason from the queue takes precedence over the generic failure text.
        return falhou(recusa.isEmpty()
                          ? falha
                          : QStringLiteral("A fila de impressão \"%1\" não aceitou o trabalho: %2").arg(fila, recusa));
    }
    return true;
}

// Holds the output set by DefineSaidaDocumento for the whole program; an empty function makes
// emite fall back to saidaPadrao.
SaidaDocumento& saidaDocumento()
{
    static SaidaDocumento s;
    return s;
}

// Invalid and null database values both become an empty string, so missing columns print as
// blanks.
QString texto(const QVariant& v)
{
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

} // namespace

// The candidates are tried in this order, and the first one found in the executable search path
// wins; empty when none is found.
QString ProgramaSuiteEscritorio()
{
    for (const QString& programa :
         {QStringLiteral("soffice"), QStringLiteral("libreoffice"), QStringLiteral("lowriter")}) {
        const QString caminho = QStandardPaths::findExecutable(programa);
        if (!caminho.isEmpty())
            return caminho;
    }
    return {};
}

namespace {

// Runs `programa` with `args`, keeping the windows responsive under a wait
// cursor until it ends (at most `limiteMs`, then it is killed).
struct Execucao {
    bool naoIniciou = false;
    QString motivo; // why it did not start
    bool esgotado = false;
    bool ok = false; // ended normally with exit code 0
    int codigo = 0;
    QString saida;   // its output, both channels
};

// Blocks the caller in a local event loop rather than in waitForFinished, so the interface keeps
// repainting. The loop ends on exit, on failure to start, or when the time limit kills the process
// group.
Execucao executa(const QString& programa, const QStringList& args, int limiteMs)
{
    Execucao r;
    QProcess p;
    // in a group of its own: the suite's script starts the real program,
    // which a time-out must end too
    SemArquivosHerdados(p, true);
    p.setProcessChannelMode(QProcess::MergedChannels);
    QEventLoop espera;
    bool esgotado = false;
    // Only finished and a start failure end the wait; other errors leave the wait to finished or
    // to the time limit.
    QObject::connect(&p, &QProcess::finished, &espera, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &espera, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            espera.quit();
    });
    QTimer limite;
    limite.setSingleShot(true);
    // esgotado is recorded before the kill, so the result tells a time-out apart from an ordinary
    // non-zero exit.
    QObject::connect(&limite, &QTimer::timeout, &espera, [&] {
        esgotado = true;
        EncerraComFilhos(p);
    });
    // The window stays responsive while the suite works, under a wait cursor.
    {
        const CursorEspera cursor;
        p.start(programa, args);
        // start can fail at once, so the timer starts only when the start did not already fail.
        // The loop runs only while the process is still running, since a process that ended before
        // exec would never signal the loop again.
        if (p.state() != QProcess::NotRunning || p.error() != QProcess::FailedToStart) {
            limite.start(limiteMs);
            if (p.state() != QProcess::NotRunning)
                espera.exec();
        }
    }
    if (p.error() == QProcess::FailedToStart) {
        r.naoIniciou = true;
        r.motivo = p.errorString();
        return r;
    }
    // After a time-out kill the process may still be winding down; a short bounded wait lets its
    // exit status and output be read.
    if (p.state() != QProcess::NotRunning)
        p.waitForFinished(5000);
    r.saida = QString::fromLocal8Bit(p.readAll()).trimmed();
    r.esgotado = esgotado;
    r.codigo = p.exitCode();
    // Success needs all three: no time-out, a normal exit and exit code zero.
    r.ok = !esgotado && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return r;
}

} // namespace

// Wraps executa with the checks and texts that callers show to the user. limiteMs defaults to
// 180000, which a time-out reports as 180 seconds.
bool ExecutaSuiteEscritorio(const QStringList& argumentos, QString* erro, int limiteMs)
{
    auto falha = [erro](const QString& texto) {
        if (erro)
            *erro = texto;
        return false;
    };
    const QString programa = ProgramaSuiteEscritorio();
    if (programa.isEmpty())
        return falha(QStringLiteral("O processador de textos (LibreOffice) não está instalado."));
    // A profile of its own: neither another run nor the user's open office
    // suite blocks this one.
    QTemporaryDir perfil(QDir::tempPath() + QStringLiteral("/ordemservico-office-XXXXXX"));
    if (!perfil.isValid())
        return falha(QStringLiteral("Não foi possível criar a pasta temporária do processador de textos."));
    const QStringList args = QStringList{QStringLiteral("-env:UserInstallation=")
                                             + QUrl::fromLocalFile(perfil.path()).toString(),
                                         QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                         QStringLiteral("--nologo")}
        + argumentos;
    const Execucao r = executa(programa, args, limiteMs);
    if (r.naoIniciou)
        return falha(QStringLiteral("Não foi possível executar o processador de textos: %1").arg(r.motivo));
    const QString& saida = r.saida;
    if (r.esgotado)
        return falha(QStringLiteral("O processador de textos não terminou em %1 segundos.").arg(limiteMs / 1000));
    // The suite reports some failures only in its output, with success as
    // its exit code.
    const bool erroNaSaida = saida.startsWith(QLatin1String("Error"))
        || saida.contains(QLatin1String("\nError"));
    // The exit code is shown only when the suite printed nothing; otherwise its own output becomes
    // the error.
    if (!r.ok || erroNaSaida)
        return falha(saida.isEmpty() ? QStringLiteral("O processador de textos terminou com o código %1.")
                                           .arg(r.codigo)
                                     : saida);
    return true;
}

QString ProgramaPaginasPdf()
{
    return QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
}

// The output files stay in the caller's pasta, which must outlive the returned paths. Both
// programs are checked before any work starts, so a missing tool is reported before a conversion
// is attempted.
QStringList PaginasDocumento(const QString& arquivo, const QString& pasta, QString* erro)
{
    auto falha = [erro](const QString& texto) {
        if (erro)
            *erro = texto;
        return QStringList();
    };
    if (ProgramaSuiteEscritorio().isEmpty())
        return falha(QStringLiteral("O processador de textos (LibreOffice) não está instalado."));
    const QString pdftoppm = ProgramaPaginasPdf();
    if (pdftoppm.isEmpty())
        return falha(QStringLiteral("Falta o programa pdftoppm (pacote poppler-utils), que mostra as páginas."));
    QString falhaSuite;
    if (!ExecutaSuiteEscritorio({QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"),
                                 pasta, arquivo},
                                &falhaSuite))
        return falha(falhaSuite);
    const QString pdf = QDir(pasta).filePath(QFileInfo(arquivo).completeBaseName() + QStringLiteral(".pdf"));
    if (!QFileInfo::exists(pdf))
        return falha(QStringLiteral("O processador de textos não gerou o documento para visualização."));
    // pdftoppm renders each PDF page at 96 dpi to PNG files prefixed "pagina" in the same folder,
    // with a one-minute limit.
    const Execucao r = executa(pdftoppm,
                               {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"), pdf,
                                QDir(pasta).filePath(QStringLiteral("pagina"))},
                               60000);
    // When the program did not start, its start error is shown; otherwise its merged output is.
    if (!r.ok)
        return falha(QStringLiteral("Não foi possível mostrar as páginas do documento: %1")
                         .arg(r.naoIniciou ? r.motivo : r.saida));
    // Sorting the matches by name gives page order, because the page numbers are padded to equal
    // width.
    QStringList paginas;
    // pagina-1.png, pagina-2.png ... (zero-filled when there are ten or more)
    for (const QString& nome : QDir(pasta).entryList({QStringLiteral("pagina-*.png")}, QDir::Files, QDir::Name))
        paginas << QDir(pasta).filePath(nome);
    // A successful render with no matching files is still a failure, so callers can treat an empty
    // list as the only error signal.
    if (paginas.isEmpty())
        return falha(QStringLiteral("O documento não tem páginas para mostrar."));
    return paginas;
}

// Each page image becomes a framed label, stacked in one centred column inside a scroll area. The
// pixmaps are loaded here, so the image files are needed only while the constructor runs.
TFrmVisualizaDocumento::TFrmVisualizaDocumento(const QString& titulo, const QStringList& paginas, QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmVisualizaDocumento"));
    setWindowTitle(titulo);
    auto* raiz = new QVBoxLayout(this);
    auto* rolagem = new QScrollArea(this);
    rolagem->setObjectName(QStringLiteral("Rolagem"));
    rolagem->setAlignment(Qt::AlignHCenter);
    auto* folhas = new QWidget(rolagem);
    auto* coluna = new QVBoxLayout(folhas);
    for (const QString& arquivo : paginas) {
        auto* folha = new QLabel(folhas);
        // The index is taken before appending, so the labels are named Pagina1, Pagina2 and so on
        // in page order.
        folha->setObjectName(QStringLiteral("Pagina%1").arg(Paginas.size() + 1));
        folha->setPixmap(QPixmap(arquivo));
        folha->setFrameShape(QFrame::Box);
        coluna->addWidget(folha, 0, Qt::AlignHCenter);
        Paginas << folha;
    }
    rolagem->setWidget(folhas);
    raiz->addWidget(rolagem);
    BtnFechar = new QPushButton(QStringLiteral("&Fechar"), this);
    BtnFechar->setObjectName(QStringLiteral("BtnFechar"));
    raiz->addWidget(BtnFechar, 0, Qt::AlignRight);
    connect(BtnFechar, &QPushButton::clicked, this, &QDialog::accept);
    resize(900, 700);
}

// The temporary folder and its images are removed when this returns, after the modal window has
// closed; true means the pages were shown, however the window was closed.
bool VisualizaDocumento(const QString& arquivo, QString* erro)
{
    auto falha = [&](const QString& texto) {
        if (erro)
            *erro = QStringLiteral("Não é possível mostrar o documento %1\n%2")
                        .arg(QDir::toNativeSeparators(arquivo), texto);
        return false;
    };
    QTemporaryDir pasta(QDir::tempPath() + QStringLiteral("/ordemservico-visualiza-XXXXXX"));
    if (!pasta.isValid())
        return falha(QStringLiteral("Não foi possível criar a pasta temporária do documento."));
    QString motivo;
    const QStringList paginas = PaginasDocumento(arquivo, pasta.path(), &motivo);
    if (paginas.isEmpty())
        return falha(motivo);
    // The window's title is the document's file name, and its owner is the active window, if any.
    TFrmVisualizaDocumento janela(QFileInfo(arquivo).fileName(), paginas,
                                  QApplication::activeWindow());
    dlg::execModal(&janela);
    return true;
}

// Replaces the output used by every later emission; passing an empty function restores the
// default.
void DefineSaidaDocumento(SaidaDocumento saida)
{
    saidaDocumento() = std::move(saida);
}

// Returns nothing only when no ORDEM row matches; the typed fields and the date are left for the
// caller to fill.
std::optional<DadosTermo> CarregaOrdemTermo(int ordem)
{
    Query o(Conexao(), QStringLiteral("select * from ORDEM where ORDEM = :ORDEM"));
    o.bind(QStringLiteral("ORDEM"), ordem);
    o.exec();
    if (o.isEmpty())
        return std::nullopt;
    DadosTermo d;
    d.ordem = o.value(QStringLiteral("ORDEM")).toInt();
    d.aparelho = texto(o.value(QStringLiteral("APARELHO")));
    d.marca = texto(o.value(QStringLiteral("MARCA")));
    d.modelo = texto(o.value(QStringLiteral("MODELO")));
    d.ssn = texto(o.value(QStringLiteral("SSN")));
    d.notaFiscal = o.value(QStringLiteral("NNFISCAL"));
    // The client is looked up only when the order names one; a missing client row leaves the name
    // and CPF empty rather than failing.
    const QVariant cliente = o.value(QStringLiteral("CLIENTE"));
    if (cliente.isValid() && !cliente.isNull()) {
        Query c(Conexao(), QStringLiteral("select NOMECLI, CNPJCPFCLI from CLIENTE where CLIENTE = :CLIENTE"));
        c.bind(QStringLiteral("CLIENTE"), cliente);
        c.exec();
        if (!c.isEmpty()) {
            d.cliente = texto(c.value(QStringLiteral("NOMECLI")));
            d.cpf = texto(c.value(QStringLiteral("CNPJCPFCLI")));
        }
    }
    return d;
}

// The keys match the placeholder names in the default template. The order number is written
// without padding (42 gives "42"), and a null invoice number gives an empty value.
QMap<QString, QString> CamposTermo(const DadosTermo& d)
{
    return {
        {QStringLiteral("CLIENTE"), d.cliente},
        {QStringLiteral("CPF"), d.cpf},
        {QStringLiteral("PROCESSO"), d.processo},
        {QStringLiteral("KIT"), d.kit},
        {QStringLiteral("SERIE"), d.serie},
        {QStringLiteral("NFSAMSUNG"), d.notaFabricante},
        {QStringLiteral("APARELHO"), d.aparelho},
        {QStringLiteral("MARCA"), d.marca},
        {QStringLiteral("MODELO"), d.modelo},
        {QStringLiteral("SSN"), d.ssn},
        {QStringLiteral("ORDEM"), QString::number(d.ordem)},
        {QStringLiteral("NFCLIENTE"), texto(d.notaFiscal)},
        {QStringLiteral("DATA"), formatos::FormatDate(QStringLiteral("dd 'de' mmmmm 'de' yyyy"), d.data)},
    };
}

namespace {
// Template path set through DefineModeloTermo, kept for the whole program.
QString& modeloDefinido()
{
    static QString m;
    return m;
}
} // namespace

void DefineModeloTermo(const QString& arquivo)
{
    modeloDefinido() = arquivo;
}

// A set path wins; otherwise the template is "Doc001.odt" in CaminhoDoc, or in the home folder
// when CaminhoDoc is empty.
QString ModeloTermo()
{
    if (!modeloDefinido().isEmpty())
        return modeloDefinido();
    return QDir(CaminhoDoc.isEmpty() ? QDir::homePath() : CaminhoDoc).filePath(QStringLiteral("Doc001.odt"));
}

namespace {

// Why `arquivo` cannot be written, in the user's words.
} // namespace

bool PreparaModeloTermo(const QString& modelo, QString* erro)
{
    // An existing file is accepted as it is, without checking its content.
    if (QFileInfo::exists(modelo))
        return true;
    const QString antigo = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Docs/Doc001.odt"));
    // The old copy is used only when it is a file and not the very path being prepared; the read
    // is capped at kMaxBytesModelo.
    if (QFileInfo(antigo).isFile() && QFileInfo(antigo).absoluteFilePath() != QFileInfo(modelo).absoluteFilePath()) {
        QDir().mkpath(QFileInfo(modelo).absolutePath());
        QByteArray bytes;
        if (arquivoexterno::le(antigo, kMaxBytesModelo, &bytes).ok() && gravacao::grava(modelo, bytes))
            return true;
    }
    // Also reached when the old copy could not be read or written, so erro only ever describes
    // writing the default wording.
    return GravaModeloTermoPadrao(modelo, erro);
}

// An empty pasta means the home folder; e.g. "/docs" and "00000042" give "/docs/00000042.odt".
QString ArquivoTermo(const QString& pasta, const QString& ordem)
{
    return QDir(pasta.isEmpty() ? QDir::homePath() : pasta).filePath(ordem + QStringLiteral(".odt"));
}

bool GravaModeloTermoPadrao(const QString& arquivo, QString* erro)
{
    // Each string is one paragraph, and the placeholders use the same names as CamposTermo; the
    // empty entry leaves a blank paragraph before the signature line.
    const QStringList paragrafos = {
        QStringLiteral("Eu, <@CLIENTE@>, inscrito(a) no CPF/CNPJ sob o nº <@CPF@>, declaro ter recebido o aparelho "
                       "<@APARELHO@>, marca <@MARCA@>, modelo <@MODELO@>, SSN <@SSN@>, objeto da ordem de serviço "
                       "nº <@ORDEM@> e da nota fiscal nº <@NFCLIENTE@>."),
        QStringLiteral("Processo: <@PROCESSO@>   Kit: <@KIT@>   Nº de Série: <@SERIE@>   Nota Fiscal do fabricante: "
                       "<@NFSAMSUNG@>."),
        QStringLiteral("Dou plena, geral e irrevogável quitação quanto ao serviço prestado, nada mais tendo a "
                       "reclamar a qualquer título."),
        QStringLiteral("<@DATA@>"),
        QString(),
        QStringLiteral("______________________________________________"),
        QStringLiteral("<@CLIENTE@>"),
    };
    // The folder is created first, so a template path in a new folder can be written; a failure
    // here shows up as the write's cause.
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    const QByteArray bytes = DocumentoSimples(paragrafos, QStringLiteral("TERMO DE QUITAÇÃO"));
    QString causa;
    if (gravacao::grava(arquivo, bytes, &causa))
        return true;
    if (erro)
        *erro = QStringLiteral("Não foi possível gravar o modelo do documento %1: %2")
                    .arg(QDir::toNativeSeparators(arquivo), causa);
    return false;
}

// ---------------------------------------------------------------- form

TFrmTermo::TFrmTermo(QWidget* owner) : QDialog(owner)
{
    // Builds the form in code: the order field with its search button, four typed fields that pass
    // focus on Enter, and the output buttons from relatorio::CriaBotoesSaida.
    setObjectName(QStringLiteral("FrmTermo"));
    setWindowTitle(QStringLiteral("Impressão Termo de Quitação"));
    auto* raiz = new QVBoxLayout(this);
    auto* campos = new QFormLayout;
    auto novo = [this](const char* nome, int tamanho) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setMaxLength(tamanho);
        return e;
    };
    // Eight characters, the same width that escolheOrdem passes to StrZero when it writes the
    // number back.
    edOrdem = novo("edOrdem", 8);
    SbCliente = new QToolButton(this);
    SbCliente->setObjectName(QStringLiteral("SbCliente"));
    SbCliente->setText(QStringLiteral("..."));
    auto* linhaOrdem = new QHBoxLayout;
    linhaOrdem->addWidget(edOrdem);
    linhaOrdem->addWidget(SbCliente);
    campos->addRow(QStringLiteral("Nº Ordem"), linhaOrdem);
    edProcesso = novo("edProcesso", 40);
    edKit = novo("edKit", 40);
    edSerie = novo("edSerie", 40);
    edNfiscal = novo("edNfiscal", 20);
    campos->addRow(QStringLiteral("Processo"), edProcesso);
    campos->addRow(QStringLiteral("Kit"), edKit);
    campos->addRow(QStringLiteral("Nº Série"), edSerie);
    campos->addRow(QStringLiteral("Nota Fiscal"), edNfiscal);
    raiz->addLayout(campos);
    for (QLineEdit* e : {edProcesso, edKit, edSerie, edNfiscal})
        EnterProximoCampo(e);
    AoTeclarEnter(edOrdem, [this] { edOrdemKeyPress(); });

    // The view and print buttons come from relatorio, so only their clicks are wired here.
    const relatorio::BotoesSaida saida = relatorio::CriaBotoesSaida(this, raiz);
    SbVisualiza = saida.SbVisualiza;
    SbImprime = saida.SbImprime;
    connect(SbCliente, &QToolButton::clicked, this, &TFrmTermo::SbClienteClick);
    connect(SbVisualiza, &QToolButton::clicked, this, &TFrmTermo::SbVisualizaClick);
    connect(SbImprime, &QToolButton::clicked, this, &TFrmTermo::SbImprimeClick);
}

void TFrmTermo::SbClienteClick()
{
    // Parametro is cleared before the search form opens and read after it returns, and an empty
    // value means no order was chosen. It is cleared again so the number does not reach the next
    // form that reads it.
    Parametro.clear();
    AbreForm(QStringLiteral("TFrmPesqOrdem"), this);
    const QString numero = Parametro.trimmed();
    Parametro.clear();
    if (!numero.isEmpty())
        escolheOrdem(numero);
}

void TFrmTermo::edOrdemKeyPress()
{
    // Focus moves on only when the order was found; otherwise escolheOrdem has already shown the
    // message and refocused the field.
    if (escolheOrdem(edOrdem->text().trimmed()))
        edProcesso->setFocus();
}

// Returns true only when the order exists; a database error shows its own message and returns
// false without touching focus.
bool TFrmTermo::escolheOrdem(const QString& numero)
{
    bool ok = false;
    const int n = numero.toInt(&ok);
    // The field is rewritten through StrZero with width 8 before the lookup, so even an unknown
    // number stays on screen in that form.
    edOrdem->setText(StrZero(numero, 8));
    std::optional<DadosTermo> d;
    try {
        // Text that is not a number, as well as zero or a negative number, is treated like an
        // unknown order without querying the database.
        if (ok && n > 0)
            d = CarregaOrdemTermo(n);
        if (!d) {
            Mensagem(QStringLiteral("Ordem não Localizada"), kAtencao, 48, this);
            FocaRecusado(edOrdem);
            return false;
        }
        // The lookup is logged under operation PSQTER with the order field as shown, and only when
        // it succeeded.
        Operacao = QStringLiteral("PSQTER");
        GravaLog(Operacao, QStringLiteral("Ordem"), edOrdem->text());
    } catch (const DbError& e) {
        Mensagem(e.message(), kAtencao, 16, this);
        return false;
    }
    return true;
}

// Validates, fills and sends out one term. Every refusal shows a message and focuses the field to
// correct, and nothing is written until all checks pass.
void TFrmTermo::emite(relatorio::Saida saida)
{
    auto recusa = [this](const QString& texto, QLineEdit* foco) {
        Mensagem(texto, kAtencao, 48, this);
        FocaRecusado(foco);
    };
    const QString numero = edOrdem->text().trimmed();
    if (numero.isEmpty())
        return recusa(QStringLiteral("Necessário Nº de ordem seja preenchido"), edOrdem);
    // the order whose number is on screen
    std::optional<DadosTermo> d;
    bool ok = false;
    // The order is read from the database again here rather than kept from escolheOrdem, so a
    // number typed without pressing Enter is still checked.
    const int n = numero.toInt(&ok);
    try {
        if (ok && n > 0)
            d = CarregaOrdemTermo(n);
    } catch (const DbError& e) {
        Mensagem(e.message(), kAtencao, 16, this);
        return;
    }
    if (!d)
        return recusa(QStringLiteral("Ordem não Localizada"), edOrdem);
    // The typed fields are checked in screen order, and the first empty one gets the focus.
    if (edProcesso->text().trimmed().isEmpty())
        return recusa(QStringLiteral("Necessário que Processo seja preenchido"), edProcesso);
    if (edKit->text().trimmed().isEmpty())
        return recusa(QStringLiteral("Necessário que KIT seja preenchido"), edKit);
    if (edSerie->text().trimmed().isEmpty())
        return recusa(QStringLiteral("Necessário Nº de Série seja preenchido"), edSerie);
    if (edNfiscal->text().trimmed().isEmpty())
        return recusa(QStringLiteral("Necessário Nº Nota Fiscal Samsung seja preenchido"), edNfiscal);
    // Nothing is prepared for a print that has no printer to go to.
    if (saida == relatorio::Saida::Imprimir && !relatorio::ImpressoraDisponivel()) {
        // Printing with no printer stops before the template or the filled file is touched.
        Mensagem(QString::fromLatin1(relatorio::SemImpressora().what()), kAtencao, 16, this);
        return;
    }
    // The typed values go into the document untrimmed; trimming was used only for the emptiness
    // checks.
    d->processo = edProcesso->text();
    d->kit = edKit->text();
    d->serie = edSerie->text();
    d->notaFabricante = edNfiscal->text();
    // The date is today's date from AgoraSistema, taken at emission.
    d->data = AgoraSistema().date();

    // the shipped template, when the document folder has none yet
    const QString modelo = ModeloTermo();
    QString erro;
    if (!PreparaModeloTermo(modelo, &erro)) {
        Mensagem(erro, kAtencao, 16, this);
        return;
    }
    // The filled file is named after the order field's text, so emitting the same order again
    // targets the same file in CaminhoDoc.
    const QString arquivo = ArquivoTermo(CaminhoDoc, edOrdem->text().trimmed());
    if (!PreencheDocumento(modelo, arquivo, CamposTermo(*d), &erro)) {
        Mensagem(erro, kAtencao, 16, this);
        return;
    }
    // Recorded before output, so ultimoDocumento names the filled file even when printing or
    // viewing then fails.
    ultimo_ = arquivo;
    // An output set through DefineSaidaDocumento takes precedence; otherwise saidaPadrao is
    // wrapped for this call.
    const SaidaDocumento s = saidaDocumento() ? saidaDocumento() : SaidaDocumento(saidaPadrao);
    // No second term while the office suite works on this one.
    SbImprime->setEnabled(false);
    // The output runs nested event loops while the suite or the viewer works, so the buttons are
    // disabled to keep a second click from re-entering emite. They are enabled again whatever the
    // result.
    SbVisualiza->setEnabled(false);
    const bool feito = s(arquivo, saida, &erro);
    SbImprime->setEnabled(true);
    SbVisualiza->setEnabled(true);
    // Only a false result shows erro; for a job still waiting in the queue, that is the "not
    // printed yet" text.
    if (!feito)
        Mensagem(erro, kAtencao, 16, this);
}
