// The print run, the preview and the saved prints of TTextPrint.

#include "textprint.h"

#include "codepage.h"
#include "composer.h"
#include "dfmprevi.h"
#include "dfmprogr.h"
#include "arquivoexterno.h"
#include "dialogs.h"
#include "gravacaosegura.h"
#include "jobstate.h"
#include "output.h"
#include "rawprint.h"

#include <QFile>
#include <QPushButton>

using namespace textprint;

namespace {

const QString kSignature = QStringLiteral("<< TextPrint 3.0 - ordemservico >>");
const QString kDoNotEdit = QStringLiteral("<< ESTE  ARQUIVO NÃO DEVE SER EDITADO >>");

QString openError(const QString& file, const QString& cause)
{
    return QStringLiteral("Erro na abertura do arquivo...\n\nArquivo: ") + file + QStringLiteral("\nMotivo: ") + cause;
}
// The old file of that name, if any, is left as it was: said with the cause.
QString writeError(const QString& file, const QString& cause)
{
    return QStringLiteral("Erro na gravação do arquivo...\n\nArquivo: ") + file + QStringLiteral("\nMotivo: ") + cause
        + QStringLiteral("; nada foi gravado.");
}
QString cancelledMessage(const QString& file)
{
    return QStringLiteral("Gravação cancelada...\n\nArquivo: ") + file + QStringLiteral("\nNada foi gravado.");
}

QString sixDigits(int v) { return QStringLiteral("%1").arg(v, 6, 10, QLatin1Char('0')); }

// The largest text-print file that is read.
constexpr qint64 kMaxBytesArquivoTPF = qint64(128) << 20;
// The record count is written with six digits: a file holding more records
// than that is not one this program wrote.
constexpr int kMaxRecordsArquivoTPF = 999'999;

} // namespace

QString textprint::proposedSaveName(const QString& title)
{
    QString name;
    name.reserve(title.size());
    for (const QChar c : title)
        name += (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20) ? QLatin1Char('_') : c;
    // no hidden file, no "." or ".." of its own
    qsizetype lead = 0;
    while (lead < name.size() && (name.at(lead) == QLatin1Char('.') || name.at(lead).isSpace()))
        ++lead;
    return name.mid(lead).trimmed();
}

PageLook TTextPrint::pageLook() const
{
    PageLook look;
    look.colunas = TamanhoQteColunas;
    look.linhas = TamanhoQteLinhas;
    look.defaultPitch = TabelaEscape().defaultPitch;
    look.defaultCode = TabelaEscape().defaultCode;
    look.linhasPorPolegada = TamanhoQteLPP == TLinha::Oito ? 8 : 6;
    return look;
}

bool TTextPrint::printRun(const QString& arquivo)
{
    if (arquivo.isEmpty()) {
        bool continuar = true;
        if (OnBeforePrint)
            OnBeforePrint(this, continuar);
        if (!continuar)
            return false;
    }
    const bool grafico = Impressora == TModelo::Grafico;
    if (grafico && !arquivo.isEmpty()) {
        Erro(QStringLiteral("Desculpe, mas o modo gráfico não esta disponível..."));
        return false;
    }
    clearAborted();
    // A port routed to a spooler queue (the set-up's choice, or the port's
    // binding in the settings file) prints as the spooler does: no port to
    // test, the spooler's line ends.
    const QString fila = arquivo.isEmpty() && !UsaGerenciadorImpr && !grafico
        ? rawprint::queueForPort(PortaComunicacao)
        : QString();
    const bool spooler = arquivo.isEmpty() && (UsaGerenciadorImpr || !fila.isEmpty());
    if (TestarPorta && fila.isEmpty() && !portTestLoop())
        return false;

    // The range of this run: never past the last buffered page.
    const int first = firstPrintPage();
    const int last = qMin(lastPrintPage(), UltimaPagina());
    const auto report = [this](const QString& m) { Erro(m); };
    // Following a spooler job after the hand-over ends early when the run
    // is cancelled from the progress form.
    const auto keepWaiting = [&cancel = cancelFlag()] { return !cancel; };

    const PageComposer composer(TabelaEscape(), Acentuacao, Impressora,
                                spooler ? QByteArrayLiteral("\n\r") : QByteArrayLiteral("\r\n"), TamanhoQteColunas);
    std::unique_ptr<ByteOutput> out;
    std::unique_ptr<GraphicOutput> graphic;
    if (grafico) {
        graphic = std::make_unique<GraphicOutput>(rawprint::currentPrinter(), TitulodoRelatorio, Orientacao, report,
                                                  Acentuacao, keepWaiting);
        if (!graphic->open())
            return false;
    } else {
        if (!arquivo.isEmpty())
            out = makePortOutput(arquivo, composer.lineEnd(), report);
        else if (UsaGerenciadorImpr)
            out = makeSpoolOutput(rawprint::currentPrinter(), TitulodoRelatorio, report, keepWaiting);
        else if (!fila.isEmpty())
            out = makeSpoolOutput(fila, TitulodoRelatorio, report, keepWaiting);
        else
            out = makePortOutput(PortaComunicacao, composer.lineEnd(), report);
        if (!out->open(composer.jobHeader()))
            return false;
    }

    const RecordBuffer& buffer = Registros();
    bool& cancel = cancelFlag();
    cancel = false;
    ProgressSession progress(arquivo.isEmpty() ? QStringLiteral("Imprimindo") : QStringLiteral("Gravando"),
                             TitulodoRelatorio, buffer.countInRange(first, last), &cancel, CorForm, CorFonte);

    // Composer hooks: the port test between lines and writes, the progress
    // gauge and the cancel flag per record.
    const bool testPort = TestarPorta && fila.isEmpty() && arquivo.isEmpty()
        && rawprint::parallelPortNumber(PortaComunicacao.toUpper()) != 0 && PortaComunicacao.size() == 4;
    struct Sink : ComposerSink {
        TTextPrint* tp;
        ByteOutput* out;
        ProgressSession* progress;
        bool testPort;
        bool* cancel;
        void send(const QByteArray& b) override { out->send(b); }
        bool portReady() override { return !testPort || tp->portTestLoop(); }
        bool cancelled() override
        {
            progress->step();
            return *cancel;
        }
    } sink;
    sink.tp = this;
    sink.out = out.get();
    sink.progress = &progress;
    sink.testPort = testPort;
    sink.cancel = &cancel;

    bool aborted = false;
    bool cancelled = false;
    for (int copy = 1; copy <= printCopies() && !aborted && !cancelled; ++copy) {
        for (int page = first; page <= last; ++page) {
            currentPage() = page;
            if (grafico) {
                const auto [a, b] = buffer.pageRange(page);
                PageLook look = pageLook();
                graphic->drawPage(buffer, page, look);
                for (int i = a; i < b; ++i)
                    progress.step();
            } else {
                const auto r = composer.composePage(buffer, page, sink);
                if (r == PageComposer::Result::Aborted) {
                    aborted = true;
                    break;
                }
                if (r == PageComposer::Result::Cancelled) {
                    cancelled = true;
                    break;
                }
            }
            progress.pump(true);
            if (cancel) {
                cancelled = true;
                break;
            }
        }
    }
    if (cancelled && OnCancel)
        OnCancel(this);

    // A saved print is written whole or not at all: a cancel leaves the old
    // file of that name as it was.  (A print cancelled on a port is closed
    // as the printer expects, with what was sent so far.)
    const bool paraArquivo = !grafico && !arquivo.isEmpty() && !rawprint::isPortName(arquivo);
    bool ok = !aborted;
    if (grafico) {
        if (aborted)
            graphic->abort();
        else
            ok = graphic->close();
    } else if (aborted || (cancelled && paraArquivo)) {
        out->abort();
        if (!aborted)
            Erro(cancelledMessage(arquivo));
    } else {
        ok = out->close(composer.jobTrailer());
    }
    return ok && !cancelled;
}

void TTextPrint::Imprimir(const QString& arquivo)
{
    // Outside a job there is nothing to print.
    if (JobAberto())
        printRun(arquivo);
}

void TTextPrint::MostraPreview()
{
    if (OnPreview)
        OnPreview(this);
    TDFMPrevi form(this);
    form.setZoomInicial(OpcoesPreview.PreviewZoom);
    form.setRemalina(OpcoesPreview.Remalina);
    form.setCores(CorForm, CorFonte);
    const struct {
        QPushButton* button;
        TStatBut state;
    } buttons[] = {{form.SETUP, OpcoesPreview.BotaoSetup},
                   {form.IMPRIMIR, OpcoesPreview.BotaoImprimir},
                   {form.SALVAR, OpcoesPreview.BotaoGravar},
                   {form.ABRIR, OpcoesPreview.BotaoLer}};
    for (const auto& b : buttons) {
        b.button->setEnabled(b.state != TStatBut::Inativo);
        b.button->setVisible(b.state != TStatBut::Invisivel);
    }
    previewShowing() = true;
    dlg::execModal(&form);
    previewShowing() = false;
}

QString TTextPrint::nomeParaGravar(const QString& arquivo)
{
    closeOpenPage();
    QString name = arquivo;
    if (OnSave)
        OnSave(this, name);
    return name;
}

bool TTextPrint::abreArquivo(gravacao::ArquivoNovo& f)
{
    if (f.abre())
        return true;
    Erro(openError(f.destino(), f.causa()));
    return false;
}

bool TTextPrint::terminaGravacao(gravacao::ArquivoNovo& f, bool ok, bool cancelado)
{
    if (cancelado) {
        f.cancela();
        Erro(cancelledMessage(f.destino()));
        return false;
    }
    if (ok && f.conclui())
        return true;
    f.cancela();
    Erro(writeError(f.destino(), f.causa()));
    return false;
}

bool TTextPrint::GravaArquivoPRN(const QString& arquivo)
{
    if (Impressora == TModelo::Grafico) {
        Erro(QStringLiteral("Desculpe, mas o modo gráfico não esta disponível..."));
        return false;
    }
    const QString name = nomeParaGravar(arquivo);
    if (name.isEmpty())
        return false;
    const QString port = PortaComunicacao;
    const int first = firstPrintPage(), last = lastPrintPage(), copies = printCopies();
    PortaComunicacao = name;
    firstPrintPage() = 1;
    lastPrintPage() = 9999;
    printCopies() = 1;
    const bool ok = printRun(name);
    PortaComunicacao = port;
    firstPrintPage() = first;
    lastPrintPage() = last;
    printCopies() = copies;
    return ok;
}

bool TTextPrint::GravaArquivoTPF(const QString& arquivo)
{
    const QString name = nomeParaGravar(arquivo);
    if (name.isEmpty())
        return false;
    // Every field is one line of the file: a title holding a line break
    // would give a file that cannot be read back.  Nothing is written.
    if (TitulodoRelatorio.contains(QLatin1Char('\n')) || TitulodoRelatorio.contains(QLatin1Char('\r'))) {
        Erro(QStringLiteral("Erro na gravação do Registro de Controle...\n\n"
                            "O título do relatório não pode ter quebra de linha."));
        return false;
    }
    gravacao::ArquivoNovo f(name);
    if (!abreArquivo(f))
        return false;
    const RecordBuffer& buffer = Registros();
    QString style;
    if (FonteEstiloPadrao & TEstilo::Snegrito)
        style += QLatin1Char('N');
    if (FonteEstiloPadrao & TEstilo::Sitalico)
        style += QLatin1Char('I');
    if (FonteEstiloPadrao & TEstilo::Ssublinhado)
        style += QLatin1Char('S');
    static const char* const sizes[] = {"F05", "F10", "F12", "F17", "F20"};
    const QStringList head = {kSignature,
                              kDoNotEdit,
                              sixDigits(buffer.count()),
                              TitulodoRelatorio,
                              sixDigits(TamanhoQteLinhas),
                              sixDigits(TamanhoQteColunas),
                              TamanhoQteLPP == TLinha::Seis ? QStringLiteral("6") : QStringLiteral("8"),
                              QLatin1String(sizes[int(FonteTamanhoPadrao)]),
                              style};
    QByteArray bytes;
    for (const QString& l : head)
        bytes += codepage::toAnsi(l) + "\r\n";
    if (!f.grava(bytes)) {
        f.cancela();
        Erro(QStringLiteral("Erro na gravação do Registro de Controle...\n\nArquivo: ") + name
             + QStringLiteral("\nMotivo: ") + f.causa());
        return false;
    }

    bool& cancel = cancelFlag();
    cancel = false;
    ProgressSession progress(QStringLiteral("Gravando"), name, buffer.count(), &cancel, CorForm, CorFonte);
    bool ok = true;
    bool cancelled = false;
    for (int i = 0; i < buffer.count(); ++i) {
        if (!f.grava(codepage::toAnsi(buffer.at(i)) + "\r\n")) {
            ok = false;
            break;
        }
        progress.step();
        if (cancel) {
            if (OnCancel)
                OnCancel(this);
            cancelled = true;
            break;
        }
    }
    return terminaGravacao(f, ok, cancelled);
}

bool TTextPrint::GravaArquivoTXT(const QString& arquivo)
{
    const QString name = nomeParaGravar(arquivo);
    if (name.isEmpty())
        return false;
    gravacao::ArquivoNovo f(name);
    if (!abreArquivo(f))
        return false;
    const RecordBuffer& buffer = Registros();
    const int linesPerPage = qMax(1, TamanhoQteLinhas);
    bool& cancel = cancelFlag();
    cancel = false;
    ProgressSession progress(QStringLiteral("Gravando"), name, buffer.count(), &cancel, CorForm, CorFonte);

    const PageComposer pitches(TabelaEscape(), Acentuacao, Impressora, QByteArray());
    QByteArray out;
    QByteArray pending;
    int page = 1;
    int line = 1;
    auto writeLine = [&] {
        out += pending;
        out += "\r\n";
        pending.clear();
    };
    auto emptyLines = [&](qint64 n) {
        for (qint64 i = 0; i < n; ++i)
            out += "\r\n";
    };
    bool ok = true;
    bool cancelled = false;
    Record r;
    for (int i = 0; i < buffer.count() && ok; ++i) {
        progress.step();
        if (cancel) {
            if (OnCancel)
                OnCancel(this);
            cancelled = true;
            break;
        }
        // A record below the page length has no line on its page: left out,
        // so that every page still takes exactly linesPerPage lines.
        if (!parseRecord(buffer.at(i), &r) || r.line > linesPerPage)
            continue;
        // The line holds what the printer prints: nothing past the right
        // edge.
        if (r.type != QLatin1Char('C') && r.column > TamanhoQteColunas)
            continue;
        QByteArray text;
        if (r.type == QLatin1Char('B'))
            text = convertBoxLetters(codepage::toAnsi(codepage::cells(r.text)));
        else if (r.type == QLatin1Char('T'))
            text = convertText(r.text, Acentuacao, Impressora);
        text.truncate(charactersOnLine(int(text.size()), r.column, pitches.pitchOfCode(r.font),
                                       TabelaEscape().defaultPitch, TamanhoQteColunas));

        if (r.page != page) {
            // Finish the current page, then every page skipped over, so that
            // each page takes exactly linesPerPage lines.
            writeLine();
            emptyLines(qMax(0, linesPerPage - line));
            if (r.page > page)
                emptyLines(qint64(r.page - page - 1) * linesPerPage);
            page = r.page;
            line = 1;
        }
        if (r.line != line) {
            writeLine();
            emptyLines(qMax(0, r.line - line - 1));
            line = r.line;
        }
        const int col = r.column - 1;
        if (pending.size() < col)
            pending += QByteArray(col - pending.size(), ' ');
        else
            pending.truncate(qMax(0, col));
        pending += text;

        if (out.size() > (1 << 20)) {
            ok = f.grava(out);
            out.clear();
        }
    }
    if (!buffer.isEmpty() && !cancelled)
        writeLine();
    ok = ok && f.grava(out);
    return terminaGravacao(f, ok, cancelled);
}

bool TTextPrint::LeArquivoTPF(const QString& arquivo)
{
    QString name = arquivo;
    if (OnLoad)
        OnLoad(this, name);
    if (name.isEmpty())
        return false;
    const QString invalid = QStringLiteral("Formato do arquivo é inválido...");
    // Only a regular file is read (a pipe or a device never is), and no job
    // of this program comes near the limit: a larger file is not one of its
    // text prints, and is refused, counting the bytes actually read.
    QByteArray all;
    const arquivoexterno::Resultado lido = arquivoexterno::le(name, kMaxBytesArquivoTPF, &all);
    if (lido.falha == arquivoexterno::Falha::GrandeDemais) {
        Erro(invalid);
        return false;
    }
    if (!lido.ok()) {
        Erro(openError(name, lido.motivo));
        return false;
    }
    // One conversion of the whole text, then one line after another.
    const QString text = codepage::fromAnsi(all);
    all = QByteArray();
    QStringList lines;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), at);
        const qsizetype next = end < 0 ? text.size() : end + 1;
        if (end < 0)
            end = text.size();
        QStringView l = QStringView(text).mid(at, end - at);
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        lines << l.toString();
        at = next;
        // The records are read up to the first empty line: what follows is
        // never looked at.
        if (lines.size() > 9 && lines.constLast().isEmpty())
            break;
        if (lines.size() > 9 + kMaxRecordsArquivoTPF)
            break;
    }
    if (text.endsWith(QLatin1Char('\n')) && (lines.size() <= 9 || !lines.constLast().isEmpty()))
        lines << QString(); // as a split of the whole text gives
    if (lines.isEmpty() || lines.at(0) != kSignature) {
        Erro(invalid);
        return false;
    }
    // Everything is read and checked before anything changes: a broken file
    // leaves the job as it was.
    bool okCount = false, okLines = false, okCols = false;
    if (lines.size() < 9) {
        Erro(invalid);
        return false;
    }
    const int stored = lines.at(2).toInt(&okCount);
    const int linhas = lines.at(4).toInt(&okLines);
    const int colunas = lines.at(5).toInt(&okCols);
    // A title holding a carriage return is never written (see the save).
    if (!okCount || stored < 0 || !okLines || linhas < 1 || linhas > kMaxLineOrColumn || !okCols || colunas < 1
        || colunas > kMaxLineOrColumn || lines.at(3).contains(QLatin1Char('\r'))) {
        Erro(invalid);
        return false;
    }

    bool& cancel = cancelFlag();
    cancel = false;
    QStringList records;
    {
        ProgressSession progress(QStringLiteral("Lendo"), name, stored, &cancel, CorForm, CorFonte);
        Record r;
        for (int i = 9; i < lines.size(); ++i) {
            const QString& l = lines.at(i);
            if (l.isEmpty())
                break;
            if (i - 9 >= kMaxRecordsArquivoTPF || !parseRecord(l, &r) || r.page < 1 || r.line < 1 || r.column < 1) {
                Erro(invalid);
                return false;
            }
            records << l;
            progress.step();
            if (cancel) {
                if (OnCancel)
                    OnCancel(this);
                break;
            }
        }
    }

    TitulodoRelatorio = lines.at(3);
    TamanhoQteLinhas = linhas;
    TamanhoQteColunas = colunas;
    TamanhoQteLPP = lines.at(6) == QLatin1String("6") ? TLinha::Seis : TLinha::Oito;
    static const char* const sizes[] = {"F05", "F10", "F12", "F17", "F20"};
    for (int i = 0; i < 5; ++i) {
        if (lines.at(7) == QLatin1String(sizes[i]))
            FonteTamanhoPadrao = TSize(i);
    }
    TStyle style;
    if (lines.at(8).contains(QLatin1Char('N')))
        style |= TEstilo::Snegrito;
    if (lines.at(8).contains(QLatin1Char('I')))
        style |= TEstilo::Sitalico;
    if (lines.at(8).contains(QLatin1Char('S')))
        style |= TEstilo::Ssublinhado;
    FonteEstiloPadrao = style;
    mutableBuffer().assign(records);
    if (mutableBuffer().count() != stored)
        Erro(QStringLiteral("TextPrint: Erro no controle, relatório pode causar erro"));
    selecionaModelo();
    return true;
}
