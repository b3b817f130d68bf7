/*
 * Prints a service order as fixed text pages through TTextPrint. The configuration row, the order,
 * its client, its attachment and its item lines are read into DadosLinha maps keyed by upper-cased
 * column name. ImprimeOrdem then runs one of four layouts, chosen by the FORMULARIO setting. Each
 * layout opens a job, places every text by page line and column, and closes the job. Layouts 1, 2
 * and 4 put two copies on one page, split by a cut line. Layout 3 runs its item rows over as many
 * pages as needed and totals them in each footer.
 */
#include "impressaoordem.h"

#include "database.h"
#include "formatos.h"
#include "gravalog.h"
#include "rotinas.h"
#include "textprint.h"

namespace {

// Font flags combine with |, so one value can carry bold together with italic or with Comp12.
const TFonte kNormal = Fonte::Normal;
const TFonte kNegrito = Fonte::Negrito;
const TFonte kNegritoItalico = Fonte::Negrito | Fonte::Italico;
const TFonte kNegritoComp12 = Fonte::Negrito | Fonte::Comp12;
const TFonte kComp12 = Fonte::Comp12;

// The mask takes values in reais, so every amount stored in cents is divided by 100 before it is
// printed.
const QString kMascaraValor = QStringLiteral("###,##0.00");

// A single horizontal rule.
void regua(TTextPrint& tp, int linha, int de = 1, int ate = 80, int tipo = 0)
{
    // By default the rule spans columns 1 to 80, the full width that ConfiguraTextPrintOrdem sets.
    tp.LinhaH(linha, de, ate, tipo, false);
}

QString textoDecimal(const Decimal& d)
{
    // Exact numbers as their plain text: no trailing zeros, comma decimal.
    if (d.scale <= 0)
        return QString::number(d.rescaled(0));
    QString s = d.toString();
    // Zeros are trimmed only from text that has a point, so a whole number written as "100" keeps
    // its zeros.
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    // With a point as the separator, "12.50" becomes "12.5" and then "12,5". "3.00" becomes "3."
    // and, once the bare point is chopped, "3".
    s.replace(QLatin1Char('.'), formatos::ptBR().decimalSeparator);
    return s;
}

// Check-list flag as printed: only "X" is a yes.
QString simNao(const DadosLinha& anexo, const QString& coluna)
{
    // Any other value prints "Não". That includes the empty text given for a missing column or a
    // missing attachment row.
    return anexo.texto(coluna) == QLatin1String("X") ? QStringLiteral("Sim") : QStringLiteral("Não");
}

} // namespace

// ---------------------------------------------------------------- DadosLinha

DadosLinha::DadosLinha(const Query& q, int i)
{
    // Keys are upper-cased here, and valor upper-cases its argument too, so a lookup ignores the
    // letter case used by the query or by the caller.
    const QVariantList& row = q.row(i);
    const auto& cols = q.columns();
    // The loop stops at the shorter of the column list and the row. If a column name appears
    // twice, the later column's value replaces the earlier one.
    for (int c = 0; c < cols.size() && c < row.size(); ++c)
        valores_.insert(cols.at(c).name.toUpper(), row.at(c));
}

QVariant DadosLinha::valor(const QString& coluna) const
{
    // An unknown column gives an invalid QVariant. texto turns that into empty text, and inteiro
    // and centavos turn it into 0.
    return valores_.value(coluna.toUpper());
}

QString DadosLinha::texto(const QString& coluna) const
{
    const QVariant v = valor(coluna);
    // NULL and missing values both print as empty text.
    if (!v.isValid() || v.isNull())
        return QString();
    // Decimal is a registered custom type whose id is not a constant, so it is tested before the
    // switch rather than as a case label.
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return textoDecimal(v.value<Decimal>());
    // Dates, times and doubles go through formatos, so they print in the program's own formats.
    // Every other type uses QVariant's text.
    switch (v.metaType().id()) {
    case QMetaType::QDate: return formatos::DateToStr(v.toDate());
    case QMetaType::QTime: return formatos::TimeToStr(v.toTime());
    case QMetaType::QDateTime: return formatos::DateTimeToStr(v.toDateTime());
    case QMetaType::Double: return formatos::FloatToStr(v.toDouble());
    default: return v.toString();
    }
}

qint64 DadosLinha::inteiro(const QString& coluna) const
{
    const QVariant v = valor(coluna);
    if (!v.isValid())
        return 0;
    // A Decimal is brought to scale 0. Other values are read as whole numbers, and text that is
    // not a number gives 0 through the ok flag.
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().rescaled(0);
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? n : 0;
}

qint64 DadosLinha::centavos(const QString& coluna) const
{
    const QVariant v = valor(coluna);
    if (!v.isValid())
        return 0;
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().cents();
    // A non-Decimal value counts as whole reais at scale 0, so an integer column holding 12 gives
    // the cents of 12 reais.
    return Decimal {v.toLongLong(), 0}.cents();
}

// ---------------------------------------------------------------- reading

DadosLinha LeConfiguracao()
{
    Query q(Conexao(), QStringLiteral("select * from CONFIGURACAO"));
    q.exec();
    // Only the first CONFIGURACAO row is used. An empty table gives an empty DadosLinha, whose
    // lookups all return empty text or 0.
    return q.isEmpty() ? DadosLinha() : DadosLinha(q, 0);
}

DadosOrdem LeDadosOrdem(int ordem, const DadosLinha& configuracao)
{
    DadosOrdem d;
    d.configuracao = configuracao;
    Query qo(Conexao(), QStringLiteral("select * from ORDEM where ORDEM = :ORDEM"));
    qo.bind(QStringLiteral("ORDEM"), ordem);
    qo.exec();
    // For an unknown order, only the configuration is filled in. The empty d.ordem is what
    // ImprimeOrdem tests to refuse to print.
    if (qo.isEmpty())
        return d;
    d.ordem = DadosLinha(qo, 0);

    // The order's client; an order whose client is gone prints the client
    // fields empty.
    if (!d.ordem.nulo(QStringLiteral("CLIENTE"))) {
        Query qc(Conexao(), QStringLiteral("select * from CLIENTE where CLIENTE = :CLIENTE"));
        qc.bind(QStringLiteral("CLIENTE"), d.ordem.inteiro(QStringLiteral("CLIENTE")));
        qc.exec();
        if (!qc.isEmpty())
            d.cliente = DadosLinha(qc, 0);
    }

    Query qa(Conexao(), QStringLiteral("Select * from ORDEM_ANEXO where Ordem = :PORD"));
    qa.bind(QStringLiteral("PORD"), ordem);
    qa.exec();
    // Only the first attachment row is kept. Without one, the check-list prints every flag as
    // "Não" and the attachment texts as empty.
    if (!qa.isEmpty())
        d.anexo = DadosLinha(qa, 0);

    Query qi(Conexao(), QStringLiteral("Select * from ORDEMDET where CODORDEM = :Ord"));
    qi.bind(QStringLiteral("Ord"), ordem);
    qi.exec();
    // Items keep the query's row order, which is the order ItensModelo3 prints them in.
    d.itens.reserve(size_t(qi.rowCount()));
    for (int i = 0; i < qi.rowCount(); ++i)
        d.itens.emplace_back(qi, i);
    return d;
}

// ---------------------------------------------------------------- set-up

bool EscolheModeloImpressora(TTextPrint& tp, const QString& impPadrao)
{
    static const struct {
        const char* nome;
        TModelo modelo;
    } modelos[] = {
        {"Epson", TModelo::Epson},
        {"HP", TModelo::HP},
        {"Grafico", TModelo::Grafico},
        {"Personalizado", TModelo::Personalizado},
        {"Rima", TModelo::Rima},
    };
    // The match is exact and case-sensitive. An unknown or empty name leaves tp.Impressora as the
    // caller set it and returns false. ImprimeOrdem ignores that result.
    for (const auto& m : modelos) {
        if (impPadrao == QLatin1String(m.nome)) {
            tp.Impressora = m.modelo;
            return true;
        }
    }
    return false;
}

void ConfiguraTextPrintOrdem(TTextPrint& tp)
{
    tp.Impressora = TModelo::Epson;
    tp.PortaComunicacao = QStringLiteral("LPT1");
    tp.UsaGerenciadorImpr = false;
    tp.TestarPorta = true;
    tp.TamanhoQteLinhas = 66;
    tp.TamanhoQteColunas = 80;
    tp.TamanhoQteLPP = TLinha::Seis;
    tp.FonteTamanhoPadrao = TSize::S10cpp;
    tp.FonteEstiloPadrao = TStyle();
    tp.Acentuacao = TAcento::SemAcento;
    tp.NumeroPaginaInicial = 1;
    tp.PaginaInicial = 1;
    tp.PaginaFinal = 9999;
    tp.NumerodeCopias = 1;
    tp.Orientacao = QPageLayout::Portrait;
    tp.TitulodoRelatorio = QStringLiteral("Ordem de Serviço");
    tp.CaptionSetup = QStringLiteral("Ordem Serviço Setup");
    TPreviewOptions p;
    p.Preview = true;
    p.CaptionPreview = QStringLiteral("Visualizador Relatórios");
    p.PreviewZoom = -1;
    p.PaginaZebrada = false;
    p.Remalina = false;
    p.CorPapelPreview = textprint::clWhite();
    p.CorLetraPreview = textprint::clBlack();
    // All four preview buttons are turned on.
    p.BotaoSetup = p.BotaoImprimir = p.BotaoGravar = p.BotaoLer = TStatBut::Ativo;
    tp.OpcoesPreview = p;
    tp.ImpressoraPersonalizada = TCustom(); // the Epson codes
    tp.CorForm = textprint::clBtnFace();
    tp.CorFonte = textprint::clBlack();
}

// ---------------------------------------------------------------- shared pieces

namespace folhaordem {

QString LinhaCorte()
{
    // One '>' plus 78 dashes plus one '<' makes 80 characters, the whole line.
    return QLatin1Char('>') + QString(78, QLatin1Char('-')) + QLatin1Char('<');
}

void ImprimeLinhaCorte(TTextPrint& tp, int linha)
{
    tp.ImpD(linha, 1, LinhaCorte(), kNormal);
}

// Fills lines b to b+3. The line numbers come from the caller, so each layout can put the block at
// the top of its second copy.
void ImprimeEmpresaSegundaVia(TTextPrint& tp, int b, const DadosLinha& config)
{
    tp.ImpC(b, 40, config.texto(QStringLiteral("NOMEMP")), kNegrito);
    tp.ImpC(b + 1, 40, config.texto(QStringLiteral("NOMEFAN")), kNormal);
    // The address field ends at column 39, before the district.
    tp.ImpDir(b + 2, 1, 39, textprint::campo(config.texto(QStringLiteral("ENDEMP")), 39), kNormal);
    tp.ImpF(b + 2, 41, config.texto(QStringLiteral("BAIRROEMP")), kNormal);
    tp.ImpC(b + 2, 60, config.texto(QStringLiteral("TEL01EMP")), kNormal);
    tp.ImpF(b + 2, 74, QStringLiteral("2ª Via"), kNormal);
    tp.ImpDir(b + 3, 40, 20, textprint::campo(config.texto(QStringLiteral("CIDADEEMP")), 20), kNormal);
    tp.ImpC(b + 3, 40, QStringLiteral("/"), kNormal);
    tp.ImpC(b + 3, 42, config.texto(QStringLiteral("UFEMP")), kNormal);
    tp.ImpC(b + 3, 60, config.texto(QStringLiteral("TEL02EMP")), kNormal);
}

// The line numbers are passed in because each layout ends its second copy at a different height.
// The last two messages print in the narrower Comp12 font.
void ImprimeMensagens(TTextPrint& tp, const DadosLinha& config, int l1, int l2, int l3, int l4)
{
    tp.ImpC(l1, 40, config.texto(QStringLiteral("MENSAGEM01")), kNormal);
    tp.ImpC(l2, 40, config.texto(QStringLiteral("MENSAGEM02")), kNormal);
    tp.ImpC(l3, 40, config.texto(QStringLiteral("MENSAGEM03")), kComp12);
    tp.ImpC(l4, 40, config.texto(QStringLiteral("MENSAGEM04")), kComp12);
}

} // namespace folhaordem

// ---------------------------------------------------------------- the layouts

TImpressaoOrdem::TImpressaoOrdem(TTextPrint& tp, DadosOrdem dados) : tp_(tp), d_(std::move(dados)) {}

// numero_ and hora_ are set once per job, so both copies show the same order number and the same
// time. This must run before any header or emissao call that prints them.
bool TImpressaoOrdem::abreJob()
{
    numero_ = StrZero(d_.ordem.inteiro(QStringLiteral("ORDEM")), 8);
    hora_ = formatos::TimeToStr(AgoraSistema().time());
    // When another job is still open the component reports it; nothing is
    // placed into that job.
    return tp_.Abrir();
}

void TImpressaoOrdem::fechaJob()
{
    tp_.Fechar();
}

// With rotuloFixo, a column-1 label is placed with ImpF like the other labels. The Status lines
// pass true.
void TImpressaoOrdem::rotuloValor(int linha, int colRotulo, const QString& rotulo, int colValor,
                                  const QString& valor, bool rotuloFixo)
{
    // Labels of column 1 are right-aligned on it, so they start there too;
    // the others stand where they are put.
    if (colRotulo == 1 && !rotuloFixo)
        tp_.ImpD(linha, 1, rotulo, kNormal);
    else
        tp_.ImpF(linha, colRotulo, rotulo, kNormal);
    tp_.ImpF(linha, colValor, valor, kNormal);
}

void TImpressaoOrdem::cabecalhoPrimeiraVia()
{
    const DadosLinha& cfg = d_.configuracao;
    tp_.ImpC(1, 40, cfg.texto(QStringLiteral("NOMEMP")), kNegrito);
    tp_.ImpC(2, 40, cfg.texto(QStringLiteral("NOMEFAN")), kNormal);
    tp_.ImpF(2, 74, QStringLiteral("1ª Via"), kNormal);
    tp_.ImpD(4, 1, QStringLiteral("Data Entrada:"), kNormal);
    tp_.ImpF(4, 15, d_.ordem.texto(QStringLiteral("DATAENTRADA")), kNegrito);
    tp_.ImpF(4, 34, QStringLiteral("Ordem:"), kNegritoItalico);
    tp_.ImpC(4, 44, numero_, kNegritoComp12);
    tp_.ImpF(4, 58, QStringLiteral("Data Saida:"), kNormal);
    tp_.ImpF(4, 70, QStringLiteral("  /  /    "), kNormal);
    regua(tp_, 5);
}

void TImpressaoOrdem::linhaClienteNome(int l)
{
    // Name and address stop before the right half of their lines (column
    // 52): 41 columns from column 11.
    rotuloValor(l, 1, QStringLiteral("Cliente..:"), 11,
                textprint::campo(d_.cliente.texto(QStringLiteral("NOMECLI")), 41));
    rotuloValor(l, 52, QStringLiteral("Telefone:"), 61, d_.cliente.texto(QStringLiteral("TELEFONE01CLI")));
}

void TImpressaoOrdem::linhaClienteEndereco(int l)
{
    rotuloValor(l, 1, QStringLiteral("Endereço.:"), 11,
                textprint::campo(d_.cliente.texto(QStringLiteral("ENDERECOCLI")), 41));
    tp_.ImpF(l, 52, QStringLiteral("Bairro..:"), kNormal);
    tp_.ImpF(l, 61, d_.cliente.texto(QStringLiteral("BAIRROCLI")), kComp12);
}

void TImpressaoOrdem::linhaClienteDocumento(int l)
{
    // The "CPF" label prints the CNPJCPFCLI column, whichever document that column holds.
    rotuloValor(l, 1, QStringLiteral("CPF......:"), 11, d_.cliente.texto(QStringLiteral("CNPJCPFCLI")));
    rotuloValor(l, 34, QStringLiteral("CEP..:"), 40, d_.cliente.texto(QStringLiteral("CEPCLI")));
    rotuloValor(l, 52, QStringLiteral("Cidade..:"), 61, d_.cliente.texto(QStringLiteral("CIDADECLI")));
}

void TImpressaoOrdem::blocoCliente(int l)
{
    linhaClienteNome(l);
    linhaClienteEndereco(l + 1);
    linhaClienteDocumento(l + 2);
    regua(tp_, l + 3);
}

// The issuer is the Usuario name. The time is hora_, which abreJob set.
void TImpressaoOrdem::emissao(int linhaEmitido, int linhaHora)
{
    tp_.ImpD(linhaEmitido, 1, QStringLiteral("Emitido por..:"), kNormal);
    tp_.ImpF(linhaEmitido, 16, Usuario, kNormal);
    tp_.ImpD(linhaHora, 1, QStringLiteral("Hora Emissao.:"), kNormal);
    tp_.ImpD(linhaHora, 24, hora_, kNormal);
}

void TImpressaoOrdem::cabecalhoSegundaVia(int b)
{
    folhaordem::ImprimeEmpresaSegundaVia(tp_, b, d_.configuracao);
    emissao(b + 4, b + 5);
    tp_.ImpF(b + 5, 28, QStringLiteral("Ordem de Servico:"), kNegritoItalico);
    tp_.ImpC(b + 5, 49, numero_, kNegritoComp12);
    tp_.ImpF(b + 5, 58, QStringLiteral("Data Entrada:"), kNormal);
    tp_.ImpF(b + 5, 71, d_.ordem.texto(QStringLiteral("DATAENTRADA")), kNegrito);
    regua(tp_, b + 6);
    linhaClienteNome(b + 7);
    linhaClienteEndereco(b + 8);
    regua(tp_, b + 9);
}

// Layouts 1 and 4: the appliance order, two copies on one page.
void TImpressaoOrdem::modeloAparelho(bool orcamento)
{
    const DadosLinha& o = d_.ordem;
    auto t = [&o](const char* coluna) { return o.texto(QLatin1String(coluna)); };
    // If the job cannot be opened, nothing is placed and fechaJob is not called.
    if (!abreJob())
        return;

    cabecalhoPrimeiraVia();
    blocoCliente(6);
    rotuloValor(10, 1, QStringLiteral("Aparelho.:"), 11, t("APARELHO"));
    rotuloValor(10, 52, QStringLiteral("Modelo..:"), 61, t("MODELO"));
    rotuloValor(11, 1, QStringLiteral("Marca....:"), 11, t("MARCA"));
    rotuloValor(11, 52, QStringLiteral("Serie...:"), 61, t("SERIE"));
    rotuloValor(12, 1, QStringLiteral("Tecnico..:"), 11, t("TECNICO"));
    rotuloValor(12, 52, QStringLiteral("N/S.....:"), 61, t("NS"));
    rotuloValor(13, 1, QStringLiteral("Status...:"), 11, t("STATUS"), true);
    // A budget prints the budget value in place of SSN, labels COLMEIA as "Localiza", leaves SSN
    // out of the second copy, and adds the number tags above the cut line.
    if (orcamento) {
        tp_.ImpF(13, 52, QStringLiteral("Valor...:"), kNormal);
        const qint64 valor = o.centavos(QStringLiteral("VALOR_ORCA"));
        // A zero or missing budget value leaves the field blank, to be written by hand. For
        // example, 15050 cents prints as 150.50 through the mask.
        if (valor > 0)
            tp_.ImpVal(13, 61, kMascaraValor, double(valor) / 100.0, kNormal);
    } else {
        rotuloValor(13, 52, QStringLiteral("SSN.....:"), 61, t("SSN"));
    }
    rotuloValor(14, 1, QStringLiteral("Venda....:"), 11, t("DATAVENDA"));
    rotuloValor(14, 52, orcamento ? QStringLiteral("Localiza:") : QStringLiteral("Colmeia.:"), 61, t("COLMEIA"));
    rotuloValor(15, 1, QStringLiteral("Emite NF.:"), 11, t("EMITENTENF"));
    // NNFISCAL is formatted to seven digits, so an order with no number prints "0000000".
    rotuloValor(15, 52, QStringLiteral("No NF...:"), 61,
                formatos::FormatFloat(QStringLiteral("0000000"), double(o.inteiro(QStringLiteral("NNFISCAL")))));
    rotuloValor(16, 1, QStringLiteral("Defeito..:"), 11, t("PROBLEMA"));
    rotuloValor(17, 1, QStringLiteral("Solucao..:"), 11, t("SOLUCAO"));
    rotuloValor(18, 1, QStringLiteral("Obs......:"), 11, t("OBSERVA"));
    tp_.ImpD(19, 1, QStringLiteral("Orcamento:"), kNormal);
    regua(tp_, 20, 11, 80);
    for (int l = 21; l <= 25; ++l)
        regua(tp_, l);
    regua(tp_, 27, 40, 80);
    emissao(27, 28);
    tp_.ImpC(29, 60, QStringLiteral("Assinatura do Cliente"), kNegritoComp12);
    if (orcamento) {
        // three order-number tags above the cut line
        for (const int c : {3, 36, 68}) {
            tp_.ImpF(31, c, QStringLiteral("OS"), kNegrito);
            tp_.ImpF(31, c + 3, numero_, kNegritoComp12);
        }
    }
    folhaordem::ImprimeLinhaCorte(tp_, 33);

    cabecalhoSegundaVia(36);
    rotuloValor(46, 1, QStringLiteral("Aparelho.:"), 11, t("APARELHO"));
    rotuloValor(46, 52, QStringLiteral("Modelo..:"), 61, t("MODELO"));
    rotuloValor(47, 1, QStringLiteral("Marca....:"), 11, t("MARCA"));
    rotuloValor(47, 52, QStringLiteral("Serie...:"), 61, t("SERIE"));
    rotuloValor(48, 1, QStringLiteral("Tecnico..:"), 11, t("TECNICO"));
    if (!orcamento)
        rotuloValor(48, 52, QStringLiteral("SSN.....:"), 61, t("SSN"));
    rotuloValor(49, 1, QStringLiteral("Defeito..:"), 11, t("PROBLEMA"));
    rotuloValor(50, 1, QStringLiteral("Solucao..:"), 11, t("SOLUCAO"));
    rotuloValor(51, 1, QStringLiteral("Obs......:"), 11, t("OBSERVA"));
    folhaordem::ImprimeMensagens(tp_, d_.configuracao, 58, 59, 61, 62);

    fechaJob();
}

void TImpressaoOrdem::ImprimeModelo1() { modeloAparelho(false); }

void TImpressaoOrdem::ImprimeModelo4() { modeloAparelho(true); }

// ---- layout 2: vehicle order

void TImpressaoOrdem::esbocosVeiculo()
{
    // Left sketch, columns 10-32.
    regua(tp_, 10, 15, 25);
    tp_.ImpBox(10, 14, QStringLiteral("a"));
    tp_.ImpBox(10, 26, QStringLiteral("b"));
    tp_.LinhaV(26, 11, 11, 0, false);
    tp_.LinhaV(14, 11, 11, 0, false);
    regua(tp_, 12, 11, 13);
    regua(tp_, 12, 27, 31);
    tp_.ImpBox(12, 32, QStringLiteral("b"));
    tp_.ImpBox(12, 10, QStringLiteral("a"));
    tp_.ImpBox(12, 14, QStringLiteral("c"));
    tp_.ImpBox(12, 26, QStringLiteral("d"));
    tp_.LinhaV(10, 14, 13, 0, false);
    tp_.LinhaV(32, 14, 13, 0, false);
    regua(tp_, 15, 10, 14, 2);
    regua(tp_, 15, 18, 25, 2);
    regua(tp_, 15, 29, 32, 2);
    tp_.Box(14, 15, 15, 17, false);
    tp_.Box(14, 26, 15, 28, false);

    // Right sketch, columns 43-65.
    regua(tp_, 10, 50, 60);
    tp_.ImpBox(10, 49, QStringLiteral("a"));
    tp_.ImpBox(10, 61, QStringLiteral("b"));
    tp_.LinhaV(61, 11, 11, 0, false);
    tp_.LinhaV(49, 11, 11, 0, false);
    regua(tp_, 12, 44, 48);
    regua(tp_, 12, 62, 64);
    tp_.ImpBox(12, 65, QStringLiteral("b"));
    tp_.ImpBox(12, 49, QStringLiteral("c"));
    tp_.ImpBox(12, 61, QStringLiteral("d"));
    tp_.ImpBox(12, 43, QStringLiteral("a"));
    tp_.LinhaV(43, 13, 14, 0, false);
    tp_.LinhaV(65, 13, 14, 0, false);
    regua(tp_, 15, 61, 65, 2);
    regua(tp_, 15, 50, 57, 2);
    regua(tp_, 15, 43, 46, 2);
    tp_.Box(14, 47, 15, 49, false);
    tp_.Box(14, 58, 15, 60, false);
}

void TImpressaoOrdem::checklist(int k)
{
    // linha is an offset from k, so the check-list takes lines k to k+2. A flag is a column of the
    // attachment row.
    static const struct {
        int linha; // 0, 1 or 2 from k
        int coluna;
        const char* rotulo;
        const char* flag;
    } itens[] = {
        {0, 1, "Tapetes..:", "ACE001"},   {0, 28, "Som CD/DVD.:", "ACE002"}, {0, 43, "Extintor.:", "ACE003"},
        {0, 58, "Estepe...:", "ACE004"},  {0, 73, "Alarme...:", "ACE005"},   {1, 1, "Macaco...:", "FER001"},
        {1, 28, "Chave Roda.:", "FER002"}, {1, 43, "Triangulo:", "FER003"},  {1, 58, "Mão Força:", "FER004"},
        {1, 73, "Lanterna.:", "FER005"},  {2, 1, "Arranhado:", "LAT001"},   {2, 28, "Amassado...:", "LAT002"},
        {2, 43, "Mossas...:", "LAT003"},
    };
    for (const auto& i : itens) {
        const int l = k + i.linha;
        tp_.ImpD(l, i.coluna, QString::fromUtf8(i.rotulo), kNormal);
        // Column-1 items put their value at column 11, as rotuloValor does for column-1 labels.
        // Every other item puts its value on its label's own column.
        tp_.ImpF(l, i.coluna == 1 ? 11 : i.coluna, simNao(d_.anexo, QLatin1String(i.flag)), kNegrito);
    }
}

// Takes lines v to v+10: vehicle data on v to v+4, the attachment's two texts on v+5 and v+6, the
// accessory heading on v+7 and the check-list on v+8 to v+10. The plate comes from SSN, the
// chassis from SERIE and the colour from NS.
void TImpressaoOrdem::blocoVeiculo(int v)
{
    const DadosLinha& o = d_.ordem;
    auto t = [&o](const char* coluna) { return o.texto(QLatin1String(coluna)); };
    rotuloValor(v, 1, QStringLiteral("Placa ...:"), 11, t("SSN"));
    rotuloValor(v, 52, QStringLiteral("Modelo..:"), 61, t("MODELO"));
    rotuloValor(v + 1, 1, QStringLiteral("Marca....:"), 11, t("MARCA"));
    rotuloValor(v + 1, 52, QStringLiteral("Chassi..:"), 61, t("SERIE"));
    rotuloValor(v + 2, 1, QStringLiteral("Combust..:"), 11, t("COMBUSTIVEL"));
    rotuloValor(v + 2, 52, QStringLiteral("Tipo Com:"), 61, t("TIP_COMB"));
    rotuloValor(v + 3, 1, QStringLiteral("Status...:"), 11, t("STATUS"), true);
    rotuloValor(v + 3, 52, QStringLiteral("Ano.....:"), 61, t("ANO_VEICULO"));
    rotuloValor(v + 4, 1, QStringLiteral("Km.......:"), 11, t("KM"));
    rotuloValor(v + 4, 52, QStringLiteral("Cor.....:"), 61, t("NS"));
    rotuloValor(v + 5, 1, QStringLiteral("Defeitos.:"), 11, d_.anexo.texto(QStringLiteral("OUTROS_01")));
    rotuloValor(v + 6, 1, QStringLiteral("Interior.:"), 11, d_.anexo.texto(QStringLiteral("OUTROS_02")));
    tp_.ImpD(v + 7, 1,
             QStringLiteral("-------------------------------- ACESSORIOS ------------------------------------"),
             kNormal);
    checklist(v + 8);
}

void TImpressaoOrdem::ImprimeModelo2()
{
    if (!abreJob())
        return;
    cabecalhoPrimeiraVia();
    blocoCliente(6);
    esbocosVeiculo();
    blocoVeiculo(17);
    static const char* const servicos[] = {
        "--------------------------------------------------------------------------------",
        "Revitalização de Pintura = _____________________________________________________",
        "Reparo Vidro Trincado    = _____________________________________________________",
        "Polimento Vidro          = _____________________________________________________",
        "Reparo em Velocimetro    = _____________________________________________________",
        "Retirar Mossas           = _____________________________________________________",
        "Total R$                 = _____________________________________________________",
    };
    int l = 28;
    for (const char* s : servicos)
        tp_.ImpD(l++, 1, QString::fromUtf8(s), kNormal);
    regua(tp_, 36, 40, 80);
    emissao(36, 37);
    tp_.ImpC(37, 60, QStringLiteral("Assinatura do Cliente"), kNegritoComp12);
    folhaordem::ImprimeLinhaCorte(tp_, 38);
    cabecalhoSegundaVia(40);
    blocoVeiculo(50);
    folhaordem::ImprimeMensagens(tp_, d_.configuracao, 61, 62, 63, 64);
    fechaJob();
}

// ---- layout 3: service request letter with the cost table

namespace {
const QString kTituloCustos = QStringLiteral("CÁLCULO DOS CUSTOS DOS SERVIÇOS");
const QString kTitulosColunas =
    QStringLiteral("Código  Descrição Produtos/Serviços           Quantd Valor Uni R$ Valor Total R$");
} // namespace

void TImpressaoOrdem::CabecalhoModelo3()
{
    const DadosLinha& cfg = d_.configuracao;
    tp_.ImpC(1, 40, cfg.texto(QStringLiteral("NOMEMP")), kNegrito);
    tp_.ImpF(1, 74, QStringLiteral("Pag:") + StrZero(pagina_, 3), kNormal);
    tp_.ImpC(2, 40, cfg.texto(QStringLiteral("NOMEFAN")), kNormal);
    tp_.ImpF(2, 74, QStringLiteral("1ª Via"), kNormal);
    tp_.ImpF(3, 55, QStringLiteral("Aos Cuidados de: "), kNormal);
    tp_.ImpD(4, 1, QStringLiteral("Data: "), kNormal);
    tp_.ImpF(4, 8, d_.ordem.texto(QStringLiteral("DATAENTRADA")), kNegrito);
    tp_.ImpF(4, 28, QStringLiteral("Ordem de Serviço:"), kNegritoItalico);
    tp_.ImpC(4, 48, numero_, kNegritoComp12);
    regua(tp_, 5);
    blocoCliente(6);
    linhaItem_ = 10;
}

void TImpressaoOrdem::ItensModelo3()
{
    // An order without items prints no item rows.
    for (const DadosLinha& item : d_.itens) {
        const int l = linhaItem_;
        tp_.ImpF(l, 1, item.texto(QStringLiteral("CODPRODUTO")), kNormal);
        tp_.ImpF(l, 9, item.texto(QStringLiteral("DESCPRODUTO")), kNormal);
        tp_.ImpF(l, 49, StrZero(item.texto(QStringLiteral("QUANTIDADE")), 4), kNormal);
        tp_.ImpVal(l, 56, kMascaraValor, double(item.centavos(QStringLiteral("VALORUNI"))) / 100.0, kNormal);
        const qint64 total = item.centavos(QStringLiteral("VALORTOTAL"));
        tp_.ImpVal(l, 71, kMascaraValor, double(total) / 100.0, kNormal);
        // The total is summed from each printed VALORTOTAL. It is not reset between pages, so each
        // page's footer shows the running total up to that page.
        totalCentavos_ += total;
        ++linhaItem_;
        // Items fill lines up to 54. The footer takes 56 to 66, the last line of the page.
        if (linhaItem_ == 55) {
            // The page is full (item rows on lines 34-54 of the first page,
            // 14-54 of the others): close it and head the next one.
            RodapeModelo3();
            tp_.NovaPagina();
            ++pagina_;
            CabecalhoModelo3();
            tp_.ImpC(linhaItem_++, 40, kTituloCustos, kNegrito);
            regua(tp_, linhaItem_++);
            tp_.ImpF(linhaItem_++, 1, kTitulosColunas, kNormal);
            regua(tp_, linhaItem_++);
        }
    }
}

void TImpressaoOrdem::RodapeModelo3()
{
    regua(tp_, 56);
    tp_.LinhaV(58, 56, 58, 3, false);
    tp_.ImpF(57, 1, QStringLiteral("Obs.:"), kNegrito);
    tp_.ImpF(57, 60, QStringLiteral("Total R$"), kNegrito);
    tp_.ImpVal(57, 71, kMascaraValor, double(totalCentavos_) / 100.0, kNegrito);
    regua(tp_, 58);
    tp_.ImpBox(58, 20, QStringLiteral("t"));
    tp_.ImpBox(58, 50, QStringLiteral("t"));
    tp_.ImpF(59, 1, QStringLiteral("Distribuição"), kNegrito);
    tp_.ImpF(59, 32, QStringLiteral("Vistos"), kNegrito);
    tp_.ImpF(59, 60, QStringLiteral("De Acordo"), kNegrito);
    tp_.LinhaV(20, 59, 66, 0, false);
    tp_.LinhaV(50, 59, 66, 0, false);
    regua(tp_, 60);
    tp_.ImpBox(60, 35, QStringLiteral("t"));
    tp_.ImpBox(60, 65, QStringLiteral("t"));
    tp_.LinhaV(35, 61, 66, 0, false);
    tp_.LinhaV(65, 61, 66, 0, false);
    tp_.ImpF(61, 24, QStringLiteral("Emitente"), kNormal);
    tp_.ImpF(61, 37, QStringLiteral("Eng. de Obra"), kNormal);
    tp_.ImpF(61, 52, QStringLiteral("Emp. ou For."), kNormal);
    tp_.ImpF(61, 70, QStringLiteral("Cliente"), kNormal);
    tp_.ImpF(62, 1, QStringLiteral("Coordenador"), kNormal);
    tp_.ImpBox(62, 20, QStringLiteral("<"));
    regua(tp_, 62, 21, 80);
    tp_.ImpF(63, 1, QStringLiteral("Cliente"), kNormal);
    tp_.ImpF(64, 1, QStringLiteral("Empr./Forn."), kNormal);
    tp_.ImpF(65, 1, QStringLiteral("Obra"), kNormal);
    tp_.ImpBox(65, 20, QStringLiteral("<"));
    regua(tp_, 65, 21, 80);
    for (const int c : {24, 39, 54, 70})
        tp_.ImpF(66, c, QStringLiteral("  /  /  "), kNormal);
}

void TImpressaoOrdem::ImprimeModelo3()
{
    if (!abreJob())
        return;
    // Both counters are reset here, so each call starts at page 1 with a zero total.
    pagina_ = 1;
    totalCentavos_ = 0;
    CabecalhoModelo3();

    tp_.ImpF(10, 1, QStringLiteral("Prezados Senhores,"), kNormal);
    tp_.ImpF(11, 1, QStringLiteral("Solicitamos providenciar a execução dos serviços abaixo discriminados, de acordo"),
             kNormal);
    tp_.ImpF(12, 1, QStringLiteral("com os seguintes regimes:"), kNormal);
    tp_.ImpF(13, 2, QStringLiteral("1)COM PREÇOS UNITÁRIOS (já aprovados ou novos, a justificar)................( )"),
             kNormal);
    tp_.ImpF(14, 2, QStringLiteral("2)COM PREÇO GLOBAL com preço fixo.....( )  Com preço reajustável............( )"),
             kNormal);
    tp_.ImpF(15, 2, QStringLiteral("3)EM ADMINISTRAÇÃO(emitindo diários de adm. E apresent. de NF dos materiais)( )"),
             kNormal);
    tp_.ImpF(18, 2, QStringLiteral("_______________________                                 _______________________"),
             kNormal);
    tp_.ImpF(19, 2, QStringLiteral("      COORDENADOR                                             DEP. COMPRAS"), kNormal);
    tp_.ImpF(21, 1, QStringLiteral("Prazo de Entrega:___________________ Condições de Pagamento:____________________"),
             kNormal);
    regua(tp_, 22);
    tp_.ImpC(23, 40, QStringLiteral("DISCRIMINAÇÃO DOS SERVIÇOS"), kNegrito);
    regua(tp_, 24);
    tp_.ImpF(25, 1, d_.ordem.texto(QStringLiteral("OBSERVA02")), kNormal);
    tp_.ImpF(26, 1, d_.ordem.texto(QStringLiteral("OBSERVA03")), kNormal);
    tp_.ImpF(27, 1, d_.ordem.texto(QStringLiteral("OBSERVA04")), kNormal);
    tp_.ImpF(28, 1, d_.ordem.texto(QStringLiteral("OBSERVA05")), kNormal);
    regua(tp_, 29);
    tp_.ImpC(30, 40, kTituloCustos, kNegrito);
    regua(tp_, 31);
    tp_.ImpF(32, 1, kTitulosColunas, kNormal);
    regua(tp_, 33);

    linhaItem_ = 34;
    ItensModelo3();
    RodapeModelo3();
    fechaJob();
}

// ---------------------------------------------------------------- dispatch

bool ImprimeOrdem(int ordem, TTextPrint& tp)
{
    // The printer model comes from IMPPADRAO before the layout is checked. A FORMULARIO outside 1
    // to 4 returns false without reading the order.
    const DadosLinha config = LeConfiguracao();
    EscolheModeloImpressora(tp, config.texto(QStringLiteral("IMPPADRAO")));
    const qint64 formulario = config.inteiro(QStringLiteral("FORMULARIO"));
    if (formulario < 1 || formulario > 4)
        return false;
    DadosOrdem dados = LeDadosOrdem(ordem, config);
    // An order number with no ORDEM row returns false.
    if (dados.ordem.vazia())
        return false;
    TImpressaoOrdem impressao(tp, std::move(dados));
    switch (formulario) {
    case 1: impressao.ImprimeModelo1(); break;
    case 2: impressao.ImprimeModelo2(); break;
    case 3: impressao.ImprimeModelo3(); break;
    case 4: impressao.ImprimeModelo4(); break;
    }
    // True means a layout was run. Whether its job opened is not reported here.
    return true;
}
