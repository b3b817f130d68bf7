#include "relatorio.h"
#include "termo.h"

#include "database.h"
#include "formatos.h"
#include "digitacao.h"
#include "documentoodt.h"
#include "formregistry.h"
#include "gravalog.h"
#include "rawprint.h"
#include "rotinas.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kAtencao = QStringLiteral("Atenção ! ! ! ");

bool saidaPadrao(const QString& arquivo, relatorio::Saida saida, QString* erro)
{
    const QString programa = ProgramaSuiteEscritorio();
    if (saida == relatorio::Saida::Visualizar) {
        // The desktop's application for the file, else the office suite.
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(arquivo)))
            return true;
        if (!programa.isEmpty() && QProcess::startDetached(programa, {QStringLiteral("--norestore"), arquivo}))
            return true;
        if (erro)
            *erro = QStringLiteral("Não há programa para abrir o documento %1").arg(QDir::toNativeSeparators(arquivo));
        return false;
    }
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
    const QString pdf = QDir(pasta.path()).filePath(QFileInfo(arquivo).completeBaseName() + QStringLiteral(".pdf"));
    if (!QFileInfo::exists(pdf))
        return falhou(QStringLiteral("O processador de textos não gerou o documento para impressão."));
    QString fila = rawprint::defaultPrinter();
    if (fila.isEmpty() && !rawprint::printerNames().isEmpty())
        fila = rawprint::printerNames().first();
    if (fila.isEmpty())
        return falhou(QString::fromLatin1(relatorio::SemImpressora().what()));
    if (rawprint::printFile(fila, pdf, QFileInfo(arquivo).fileName(), &falha) == 0)
        return falhou(QStringLiteral("A fila de impressão \"%1\" não aceitou o trabalho: %2").arg(fila, falha));
    return true;
}

SaidaDocumento& saidaDocumento()
{
    static SaidaDocumento s;
    return s;
}

QString texto(const QVariant& v)
{
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

} // namespace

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

    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QEventLoop espera;
    bool esgotado = false;
    QObject::connect(&p, &QProcess::finished, &espera, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &espera, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            espera.quit();
    });
    QTimer limite;
    limite.setSingleShot(true);
    QObject::connect(&limite, &QTimer::timeout, &espera, [&] {
        esgotado = true;
        p.kill();
    });
    // The window stays responsive while the suite works, under a wait cursor.
    const bool cursor = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (cursor)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    p.start(programa, args);
    if (p.state() != QProcess::NotRunning || p.error() != QProcess::FailedToStart) {
        limite.start(limiteMs);
        if (p.state() != QProcess::NotRunning)
            espera.exec();
    }
    if (cursor)
        QGuiApplication::restoreOverrideCursor();
    if (p.error() == QProcess::FailedToStart)
        return falha(QStringLiteral("Não foi possível executar o processador de textos: %1").arg(p.errorString()));
    if (p.state() != QProcess::NotRunning)
        p.waitForFinished(5000);
    const QString saida = QString::fromLocal8Bit(p.readAll()).trimmed();
    if (esgotado)
        return falha(QStringLiteral("O processador de textos não terminou em %1 segundos.").arg(limiteMs / 1000));
    // The suite reports some failures only in its output, with success as
    // its exit code.
    const bool erroNaSaida = saida.startsWith(QLatin1String("Error"))
        || saida.contains(QLatin1String("\nError"));
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || erroNaSaida)
        return falha(saida.isEmpty() ? QStringLiteral("O processador de textos terminou com o código %1.")
                                           .arg(p.exitCode())
                                     : saida);
    return true;
}

void DefineSaidaDocumento(SaidaDocumento saida)
{
    saidaDocumento() = std::move(saida);
}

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

QString ModeloTermo()
{
    if (!modeloDefinido().isEmpty())
        return modeloDefinido();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Docs/Doc001.odt"));
}

QString ArquivoTermo(const QString& pasta, const QString& ordem)
{
    return QDir(pasta.isEmpty() ? QDir::homePath() : pasta).filePath(ordem + QStringLiteral(".odt"));
}

bool GravaModeloTermoPadrao(const QString& arquivo)
{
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
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    QFile f(arquivo);
    return f.open(QIODevice::WriteOnly) && f.write(DocumentoSimples(paragrafos, QStringLiteral("TERMO DE QUITAÇÃO"))) > 0;
}

// ---------------------------------------------------------------- form

TFrmTermo::TFrmTermo(QWidget* owner) : QDialog(owner)
{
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

    const relatorio::BotoesSaida saida = relatorio::CriaBotoesSaida(this, raiz);
    SbVisualiza = saida.SbVisualiza;
    SbImprime = saida.SbImprime;
    connect(SbCliente, &QToolButton::clicked, this, &TFrmTermo::SbClienteClick);
    connect(SbVisualiza, &QToolButton::clicked, this, &TFrmTermo::SbVisualizaClick);
    connect(SbImprime, &QToolButton::clicked, this, &TFrmTermo::SbImprimeClick);
}

void TFrmTermo::SbClienteClick()
{
    Parametro.clear();
    AbreForm(QStringLiteral("TFrmPesqOrdem"), this);
    const QString numero = Parametro.trimmed();
    Parametro.clear();
    if (!numero.isEmpty())
        escolheOrdem(numero);
}

void TFrmTermo::edOrdemKeyPress()
{
    if (escolheOrdem(edOrdem->text().trimmed()))
        edProcesso->setFocus();
}

bool TFrmTermo::escolheOrdem(const QString& numero)
{
    bool ok = false;
    const int n = numero.toInt(&ok);
    edOrdem->setText(StrZero(numero, 8));
    std::optional<DadosTermo> d;
    try {
        if (ok && n > 0)
            d = CarregaOrdemTermo(n);
        if (!d) {
            Mensagem(QStringLiteral("Ordem não Localizada"), kAtencao, 48, this);
            FocaRecusado(edOrdem);
            return false;
        }
        Operacao = QStringLiteral("PSQTER");
        GravaLog(Operacao, QStringLiteral("Ordem"), edOrdem->text());
    } catch (const DbError& e) {
        Mensagem(e.message(), kAtencao, 16, this);
        return false;
    }
    return true;
}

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
        Mensagem(QString::fromLatin1(relatorio::SemImpressora().what()), kAtencao, 16, this);
        return;
    }
    d->processo = edProcesso->text();
    d->kit = edKit->text();
    d->serie = edSerie->text();
    d->notaFabricante = edNfiscal->text();
    d->data = AgoraSistema().date();

    // the shipped template, when the program's folder has none yet
    const QString modelo = ModeloTermo();
    if (!QFileInfo::exists(modelo))
        GravaModeloTermoPadrao(modelo);
    const QString arquivo = ArquivoTermo(CaminhoDoc, edOrdem->text().trimmed());
    QString erro;
    if (!PreencheDocumento(modelo, arquivo, CamposTermo(*d), &erro)) {
        Mensagem(erro, kAtencao, 16, this);
        return;
    }
    ultimo_ = arquivo;
    const SaidaDocumento s = saidaDocumento() ? saidaDocumento() : SaidaDocumento(saidaPadrao);
    // No second term while the office suite works on this one.
    SbImprime->setEnabled(false);
    SbVisualiza->setEnabled(false);
    const bool feito = s(arquivo, saida, &erro);
    SbImprime->setEnabled(true);
    SbVisualiza->setEnabled(true);
    if (!feito)
        Mensagem(erro, kAtencao, 16, this);
}
