/*
 * Product registration form built on FormCadastro. It lays out the edits bound to PRODUTO, reads
 * the four price-level captions and percentages from CONFIGURACAO, and shows the row's photo.
 * Leaving the cost, margin or cash price edit writes what was typed into the row. It then runs the
 * matching RegrasPreco rule in cents and writes back only the amounts that changed. The photo and
 * quantity buttons act only in edit mode. The search opens TFrmPesqProduto and reads the chosen
 * code from Parametro, and closing is refused while an insert or edit is pending.
 */
#include "produto.h"

#include "campovalor.h"

#include "bmsxpbutton.h"
#include "dialogs.h"
#include "fotoproduto.h"
#include "pesqproduto.h"
#include "rotinas.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

PalavrasCadastro palavrasProduto()
{
    PalavrasCadastro p;
    p.tabelaLog.clear(); // products are not logged
    p.duplicado = QStringLiteral("Produto já Cadastrado");
    p.semDadosExcluir = QStringLiteral("Não há Dados para Excluir ! ! ! !");
    p.tituloSemDadosExcluir = QStringLiteral("Mensagem de Erro");
    p.flagsSemDadosExcluir = 16;
    p.tagAlteracao = 1;
    return p;
}

// Field names of the four price levels, in the same order as RegrasPreco's percentages and
// PrecosProduto::valor.
const char* const kCamposValor[4] = {"VALOR1", "VALOR2", "VALOR3", "VALOR4"};

// The margin is also read through this, and then stands in hundredths of a percent, so 35,00
// becomes 3500.
qint64 centavos(DataSet* ds, const QString& campo)
{
    return ds->field(campo).asCents();
}

// Sets an amount only when it changed, so that an empty value the rules did
// not touch stays empty.
void gravaCentavos(DataSet* ds, const QString& campo, qint64 antes, qint64 valor)
{
    if (valor != antes)
        ds->field(campo).setCents(valor);
}

} // namespace

TFrmProduto::TFrmProduto(QWidget* owner)
    : FormCadastro(owner, QStringLiteral("FrmProduto"), QStringLiteral("Cadastro Produto"), palavrasProduto())
{
    // The order matters: leConfiguracao uses the Valor labels that montaTela found, and mostraFoto
    // uses the data set that montaTela defined.
    montaTela();
    leConfiguracao();
    mostraFoto();
}

void TFrmProduto::montaTela()
{
    defineDados(QStringLiteral("CdsProduto"), QStringLiteral("select * from PRODUTO"), QStringLiteral("CODIGO"));
    // The key is typed by the user, not generated.
    defineOrigemChave(OrigemChave::Digitada);

    BindOptions up;
    up.upperCase = true;
    BindOptions dinheiro;
    dinheiro.mask = QStringLiteral("##0.00");
    const BindOptions livre;

    EdCodigo = criaEdit(QStringLiteral("EdCodigo"), QStringLiteral("Codigo"), QStringLiteral("CODIGO"), up, 8);
    EdDescricao = criaEdit(QStringLiteral("EdDescricao"), QStringLiteral("Descrição do Produto"),
                           QStringLiteral("DESCRICAO"), up, 80);
    EdUnidade = criaEdit(QStringLiteral("EdUnidade"), QStringLiteral("Unidade"), QStringLiteral("UNIDADE"), up, 3);
    EdQuantidade = criaEdit(QStringLiteral("EdQuantidade"), QStringLiteral("Quantidade"), QStringLiteral("QUANTIDADE"),
                            livre);
    EdMinimo = criaEdit(QStringLiteral("EdMinimo"), QStringLiteral("Estoque Mínimo"), QStringLiteral("ESTMINIMO"), livre);
    CbNovo = criaLista(QStringLiteral("CbNovo"), QStringLiteral("Produto Novo"), QStringLiteral("NOVO"),
                       {QStringLiteral("SIM"), QStringLiteral("NAO")});
    EdCusto = criaEdit(QStringLiteral("EdCusto"), QStringLiteral("Valor de Custo R$"), QStringLiteral("VALCUSTO"),
                       dinheiro, 0, 1);
    EdLucro = criaEdit(QStringLiteral("EdLucro"), QStringLiteral("Margem Lucro"), QStringLiteral("MARGEMLUCRO"),
                       dinheiro, 0, 1);
    EdVista = criaEdit(QStringLiteral("EdVista"), QStringLiteral("Á VISTA R$"), QStringLiteral("PRECO"), dinheiro, 0, 1);
    for (int n = 0; n < 4; ++n) {
        const QString nome = QStringLiteral("Valor%1").arg(n + 1);
        EdValor[n] = criaEdit(QStringLiteral("Ed") + nome, nome, QString::fromLatin1(kCamposValor[n]), dinheiro, 0, 1);
        EdValor[n]->setReadOnly(true);
        // The label criaEdit made for each level is the one whose buddy is that edit. It is
        // renamed afterwards so it can be found by name.
        for (QLabel* l : findChildren<QLabel*>())
            if (l->buddy() == EdValor[n])
                Valor[n] = l;
        Valor[n]->setObjectName(nome);
    }
    EdPromocao = criaEdit(QStringLiteral("EdPromocao"), QStringLiteral("Promoção R$"), QStringLiteral("PRCPROMOCIONAL"),
                          dinheiro, 0, 1);
    EdQuantidade->setReadOnly(true);
    defineChave(EdCodigo);
    // every number of the product through the one amount edit
    InstalaCampoValor(EdQuantidade, RegraNumerico(QStringLiteral("QUANTIDADE"), 3));
    InstalaCampoValor(EdMinimo, RegraNumerico(QStringLiteral("ESTMINIMO"), 3));
    InstalaCampoValor(EdCusto, RegraDinheiro(QStringLiteral("VALCUSTO")));
    RegraValor margem = RegraDinheiro(QStringLiteral("MARGEMLUCRO"));
    margem.negativo = true; // a price below the cost
    InstalaCampoValor(EdLucro, margem);
    InstalaCampoValor(EdVista, RegraDinheiro(QStringLiteral("PRECO")));
    for (int n = 0; n < 4; ++n)
        InstalaCampoValor(EdValor[n], RegraDinheiro(QString::fromLatin1(kCamposValor[n])));
    InstalaCampoValor(EdPromocao, RegraDinheiro(QStringLiteral("PRCPROMOCIONAL")));

    // the photo and its buttons
    auto* coluna = new QVBoxLayout;
    Panel1 = new PainelFoto(this);
    coluna->addWidget(Panel1, 1);
    connect(Panel1, &PainelFoto::imagemClicada, this, [this] {
        if (cds_->isOpen() && !cds_->isEmpty())
            AmpliaFoto(cds_->field(QStringLiteral("FOTO")).asString(), this);
    });
    const auto botao = [this, coluna](const QString& nome, const QString& texto, void (TFrmProduto::*acao)()) {
        auto* b = new TBmsXPButton(texto, this);
        b->setObjectName(nome);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, acao] { (this->*acao)(); });
        coluna->addWidget(b);
        return b;
    };
    BtnImagem = botao(QStringLiteral("BtnImagem"), QStringLiteral("Imagem do Produto"), &TFrmProduto::BtnImagemClick);
    BtnApagar = botao(QStringLiteral("BtnApagar"), QStringLiteral("Apagar Imagem"), &TFrmProduto::BtnApagarClick);
    BtnQuantidade = botao(QStringLiteral("BtnQuantidade"), QStringLiteral("Altera Quantidade"),
                          &TFrmProduto::BtnQuantidadeClick);
    colunas()->addLayout(coluna);

    // Only these three edits drive the pricing rules, through eventFilter on focus loss.
    for (QLineEdit* ed : {EdCusto, EdLucro, EdVista})
        ed->installEventFilter(this);

    criaNavegacao();
    concluiMontagem();
    // The photo follows both moves between rows and changes to the row's data.
    connect(cds_, &DataSet::afterScroll, this, &TFrmProduto::mostraFoto);
    connect(cds_, &DataSet::dataChanged, this, &TFrmProduto::mostraFoto);
    resize(900, 440);
}

void TFrmProduto::leConfiguracao()
{
    // Reads the first CONFIGURACAO row. With no row, every level gets percentage 0 and is hidden.
    Query q(Conexao(), QStringLiteral("select * from CONFIGURACAO"));
    q.exec();
    std::array<qint64, 4> percentuais{};
    for (int n = 0; n < 4; ++n) {
        const QString sufixo = QStringLiteral("0%1").arg(n + 1);
        QString legenda;
        if (!q.isEmpty()) {
            const QVariant p = q.value(QStringLiteral("PERCENTUAL") + sufixo);
            // A null or non-decimal percentage stays 0, and CalculaNiveis leaves that level
            // untouched.
            if (p.canConvert<Decimal>() && !p.isNull())
                percentuais[size_t(n)] = p.value<Decimal>().cents();
            legenda = q.value(QStringLiteral("DESCPERC") + sufixo).toString();
        }
        // A level without a caption has both its edit and its label hidden, but its percentage
        // still applies in the calculations.
        if (!legenda.trimmed().isEmpty()) {
            Valor[n]->setText(legenda);
        } else {
            EdValor[n]->hide();
            Valor[n]->hide();
        }
    }
    regras_ = RegrasPreco(percentuais);
}

// ---------------------------------------------------------------- fields

QList<QWidget*> TFrmProduto::camposEditaveis() const
{
    // the stock and the four levels follow the others, staying read-only
    return {EdCodigo,    EdDescricao, EdUnidade,  EdCusto,    EdVista,    EdLucro, EdPromocao,
            EdMinimo,    CbNovo,      EdQuantidade, EdValor[0], EdValor[1], EdValor[2], EdValor[3]};
}

void TFrmProduto::HabilitaCampos()
{
    for (QWidget* w : camposEditaveis())
        w->setEnabled(true);
}

void TFrmProduto::DesabilitaCampos()
{
    for (QWidget* w : camposEditaveis())
        w->setEnabled(false);
}

// Clears the edits and the photo panel; CbNovo is not cleared either.
void TFrmProduto::LimpaCampos()
{
    // the margin is kept
    for (QLineEdit* e : {EdCodigo, EdDescricao, EdUnidade, EdQuantidade, EdCusto, EdVista, EdValor[0], EdValor[1],
                         EdValor[2], EdValor[3], EdPromocao, EdMinimo})
        e->clear();
    Panel1->limpa();
}

void TFrmProduto::modoAplicado(ModoCadastro modo)
{
    const bool edicao = modo == ModoCadastro::Edicao;
    BtnImagem->setEnabled(edicao);
    BtnApagar->setEnabled(edicao);
    BtnQuantidade->setEnabled(edicao);
    // Leaving edit mode locks the quantity again and forgets the old code, so verificaCampos asks
    // about a code change only during an alteration.
    if (!edicao) {
        EdQuantidade->setReadOnly(true);
        codigoAntigo_.clear();
    }
}

void TFrmProduto::entrouEdicao(bool inclusao)
{
    if (inclusao)
        return;
    // the typed code may be changed while altering (see verificaCampos)
    EdCodigo->setEnabled(true);
    // codigoAntigo_ holds the code as it was when the alteration began.
    codigoAntigo_ = EdCodigo->text();
}

QWidget* TFrmProduto::campoFoco(bool inclusao)
{
    return inclusao ? static_cast<QWidget*>(EdCodigo) : EdDescricao;
}

bool TFrmProduto::verificaCampos()
{
    // On insert, COD_PROD is set to 1 before any check runs.
    if (cds_->state() == DataSet::Insert)
        cds_->field(QStringLiteral("COD_PROD")).setInteger(1);
    if (EdCodigo->text().trimmed().isEmpty())
        return recusa(EdCodigo, QStringLiteral("Código está em Branco"));
    if (EdDescricao->text().trimmed().isEmpty())
        return recusa(EdDescricao, QStringLiteral("Descrição está em Branco"));
    const QString novo = EdCodigo->text();
    // Example: altering product "10" to "11" asks for confirmation. Any answer but yes puts "10"
    // back, and the save goes on either way.
    if (!codigoAntigo_.isEmpty() && codigoAntigo_ != novo) {
        const QString pergunta =
            QStringLiteral("Deseja Alterar Código do Produto ") + codigoAntigo_ + QStringLiteral(" por ") + novo
            + QStringLiteral(" ?");
        if (Mensagem(pergunta, kTituloSalvar, 36, this) != dlg::IDYES)
            EdCodigo->setText(codigoAntigo_);
    }
    return true;
}

void TFrmProduto::gravacaoRecusada()
{
    // Focus returns to the code edit only while it is enabled.
    if (EdCodigo->isEnabled())
        FocaRecusado(EdCodigo);
}

Pergunta TFrmProduto::confirmacaoExclusao()
{
    return {QStringLiteral("Deseja Realmente Excluir o Registro"), QStringLiteral("Confirme Exclusão"), 36};
}

QString TFrmProduto::pesquisa()
{
    // Parametro is cleared first so that a search left without choosing gives empty text. The
    // dialog is destroyed at the end of the block, closing its data set, before the code is used.
    Parametro.clear();
    {
        TFrmPesqProduto busca(this);
        dlg::execModal(&busca);
    }
    const QString codigo = Parametro;
    Parametro.clear();
    if (!codigo.isEmpty() && !localizaChave(codigo))
        Mensagem(QStringLiteral("Produto não está cadastrado"), QStringLiteral("Mensagem de Erro"), 16, this);
    return {}; // located here, with its own message
}

// ---------------------------------------------------------------- pricing

bool TFrmProduto::eventFilter(QObject* obj, QEvent* ev)
{
    if (ev->type() == QEvent::FocusOut) {
        const Qt::FocusReason r = static_cast<QFocusEvent*>(ev)->reason();
        // a message box or popup taking the focus is not leaving the edit
        if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason) {
            if (obj == EdCusto)
                EdCustoExit();
            else if (obj == EdLucro)
                EdLucroExit();
            else if (obj == EdVista)
                EdVistaExit();
        }
    }
    return FormCadastro::eventFilter(obj, ev);
}

void TFrmProduto::EdCustoExit()
{
    // An empty cost leaves the prices alone; the margin and cash-price exits have no such check.
    if (EdCusto->text().trimmed().isEmpty())
        return;
    recalcula(Saida::Custo);
}

void TFrmProduto::EdLucroExit()
{
    recalcula(Saida::Margem);
}

void TFrmProduto::EdVistaExit()
{
    recalcula(Saida::Preco);
}

void TFrmProduto::recalcula(Saida saida)
{
    // Outside an open insert or edit there is no row to write into.
    if (modo() != ModoCadastro::Edicao || (cds_->state() != DataSet::Insert && cds_->state() != DataSet::Edit))
        return;
    try {
        cds_->updateRecord(); // what was typed, into the row
    } catch (const DbError&) {
        return; // a value that is not a number is reported when saving
    }
    const QString custo = QStringLiteral("VALCUSTO");
    const QString margem = QStringLiteral("MARGEMLUCRO");
    const QString preco = QStringLiteral("PRECO");
    PrecosProduto antes;
    antes.custo = centavos(cds_, custo);
    antes.margem = centavos(cds_, margem); // hundredths of a percent
    antes.preco = centavos(cds_, preco);
    for (size_t n = 0; n < 4; ++n)
        antes.valor[n] = centavos(cds_, QString::fromLatin1(kCamposValor[n]));
    // The rules work on a copy so each amount can be compared with its value before. Only amounts
    // that differ are written back.
    PrecosProduto p = antes;
    // Example for leaving the cost, with cost 10,00 and margin 35,00: 1000 × 3500 / 10000 + 1000 =
    // 1350, a cash price of 13,50. With a level percentage of 10,00 that level becomes 1350 × 1000
    // / 10000 + 1350 = 1485, or 14,85.
    switch (saida) {
    case Saida::Custo: regras_.SaiCusto(p); break;
    case Saida::Margem: regras_.SaiMargem(p); break;
    case Saida::Preco: regras_.SaiPreco(p); break;
    }
    // The cost is never written back, because no rule changes it.
    gravaCentavos(cds_, preco, antes.preco, p.preco);
    gravaCentavos(cds_, margem, antes.margem, p.margem);
    for (size_t n = 0; n < 4; ++n)
        gravaCentavos(cds_, QString::fromLatin1(kCamposValor[n]), antes.valor[n], p.valor[n]);
}

// ---------------------------------------------------------------- photo and stock

void TFrmProduto::mostraFoto()
{
    // An empty or closed data set shows an empty panel instead of reading FOTO.
    if (!cds_->isOpen() || cds_->isEmpty()) {
        Panel1->mostra(QString());
        return;
    }
    Panel1->mostra(cds_->field(QStringLiteral("FOTO")).asString());
}

void TFrmProduto::BtnImagemClick()
{
    if (modo() != ModoCadastro::Edicao)
        return;
    QFileDialog box(this, QStringLiteral("Imagem do Produto"));
    box.setOption(QFileDialog::DontUseNativeDialog);
    box.setAcceptMode(QFileDialog::AcceptOpen);
    box.setFileMode(QFileDialog::ExistingFile);
    box.setNameFilters({QStringLiteral("Bitmap (*.BMP)"), QStringLiteral("JPEG (*.JPG)"), QStringLiteral("PNG (*.PNG)"),
                        QStringLiteral("Todos os Arquivos (*.jpg *.jpeg *.bmp *.ico *.emf *.wmf *.png)")});
    // A cancelled dialog leaves the photo as it was.
    if (dlg::execModal(&box) != QDialog::Accepted || box.selectedFiles().isEmpty())
        return;
    const QString origem = box.selectedFiles().constFirst();
    Field foto = cds_->field(QStringLiteral("FOTO"));
    // The panel loads the chosen file first. On any failure it shows the stored photo again, and
    // FOTO is not changed.
    if (!Panel1->carrega(origem)) {
        Mensagem(QStringLiteral("Não foi possível abrir a imagem ") + origem, kTituloSalvar, 16, this);
        Panel1->mostra(foto.asString());
        return;
    }
    // The file is copied into the images folder, with the field's size passed along. FOTO then
    // stores the copy's path, not the chosen file's.
    const FotoCopiada copia = CopiaFotoProduto(origem, PastaImagens(), foto.size());
    if (!copia.ok) {
        Mensagem(copia.erro, kTituloSalvar, 16, this);
        Panel1->mostra(foto.asString());
        return;
    }
    foto.setString(copia.caminho);
}

void TFrmProduto::BtnApagarClick()
{
    if (modo() != ModoCadastro::Edicao)
        return;
    Panel1->mostra(QString());
    cds_->field(QStringLiteral("FOTO")).clear(); // the copied file stays in the folder
}

void TFrmProduto::BtnQuantidadeClick()
{
    if (modo() != ModoCadastro::Edicao)
        return;
    // The quantity becomes editable only on request; modoAplicado locks it again when edit mode
    // ends.
    EdQuantidade->setReadOnly(false);
    EdQuantidade->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- show and close

void TFrmProduto::showEvent(QShowEvent* e)
{
    FormCadastro::showEvent(e);
    // After showing, focus goes to the Incluir button when it exists and is enabled.
    if (auto* b = findChild<QPushButton*>(QStringLiteral("BtnIncluir")); b && b->isEnabled())
        b->setFocus(Qt::OtherFocusReason);
}

void TFrmProduto::closeEvent(QCloseEvent* e)
{
    const DataSet::State estado = cds_->isOpen() ? cds_->state() : DataSet::Inactive;
    // An insert or alteration in progress blocks the close with a message. The event is ignored
    // and the form stays open.
    if (estado == DataSet::Insert || estado == DataSet::Edit) {
        const QString primeira = estado == DataSet::Edit
            ? QStringLiteral("Termine a Alteração e Salve Antes de Fechar o Cadastro ")
            : QStringLiteral("Termine a Inclusão e Salve Antes de Fechar o Cadastro ");
        Mensagem(primeira + QLatin1Char('\n') + QString(36, QLatin1Char(' ')) + QStringLiteral("ou ")
                     + QLatin1Char('\n') + QString(22, QLatin1Char(' ')) + QStringLiteral("Cancele a Operação ! ! !"),
                 kTituloSalvar, 48, this);
        e->ignore();
        return;
    }
    FormCadastro::closeEvent(e);
}
