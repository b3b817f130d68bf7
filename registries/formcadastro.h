#pragma once
// The registry forms (clients, technicians, cash registers, payment forms,
// device types, products) all work the same way, written here once:
//
// - seven buttons: Incluir, Alterar, Excluir, Cancelar, Pesquisar, Salvar and
//   Sair, plus the record-navigation buttons where a form has them;
// - two modes: browsing (edits disabled) and entering or altering (edits
//   enabled, only Salvar and Cancelar available, the grid disabled);
// - Enter moves to the next control; Esc closes while Sair is available;
//   after a save the focus goes to Incluir, never to Excluir;
// - Salvar checks the required fields in the form's order, then posts the
//   row, writes it and its audit-log row in one transaction and commits once;
//   the fields' own checks (DataBinder::confere) run again before that.
//   When the database refuses it, the form shows the registry's duplicate
//   message for a key violation (the database's own text otherwise), keeps
//   the row being entered or altered with what the user typed, and writes no
//   audit row;
// - Excluir locates the shown row by its whole key, asks the registry's
//   question, and deletes and logs in one transaction.
//
// A concrete form declares its table, key, fields, checks and words, and
// builds its controls once, in its constructor, with the helpers below.

#include "databinder.h"
#include "datagrid.h"
#include "dataset.h"
#include "digitacao.h"
#include "textocoluna.h"

#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// Words that differ from registry to registry.
struct PalavrasCadastro {
    QString tabelaLog;              // LOG_USUARIO.TABELA ("" : the form writes no audit rows)
    QString duplicado;              // a key the database already holds
    QString semDadosExcluir;        // Excluir with no row shown
    QString tituloSemDadosExcluir = QStringLiteral("Atenção ! ! !");
    int flagsSemDadosExcluir = 16;
    QString semDadosAlterar;        // Alterar with no row shown ("" : Alterar is not tested)
    int tagAlteracao = 2;           // Tag while a row is being altered
};

// A message box question or notice.
struct Pergunta {
    QString texto;
    QString titulo;
    int flags = 0;
};

// Where the key of a new row comes from.
enum class OrigemChave {
    Digitada,   // typed by the user
    Gerador,    // next value of a database generator
    Sequencial, // highest key in the table + 1 (taken again inside the saving transaction)
    Reserva,    // this terminal's reserved code (released when the row is saved)
};

enum class ModoCadastro { Navegacao, Edicao };

// Which controls a mode makes available.
struct EstadoControles {
    bool incluir, alterar, excluir, pesquisa, sair; // and the navigation buttons
    bool salvar, cancelar;
    bool grade;
};
EstadoControles estadoControles(ModoCadastro modo);

// Caption of the save checks' messages (with the blank at the end).
inline const QString kTituloSalvar = QStringLiteral("Atenção ! ! ! ");

class FormCadastro : public QDialog {
    Q_OBJECT
public:
    ~FormCadastro() override;

    ModoCadastro modo() const { return modo_; }
    // 0 while a new row is being entered; the registry's own number while
    // one is being altered.
    int Tag() const { return tag_; }
    DataSet* dados() const { return cds_; }
    QLineEdit* edChave() const { return edChave_; }

    // The buttons' actions.
    void BtnIncluirClick();
    void BtnAlterarClick();
    bool BtnSalvarClick(); // true when the row was written
    void BtnCancelarClick();
    void BtnExcluirClick();
    void BtnPesquisaClick();
    void BtnSairClick();

    void ModoEdicao();
    void ModoNavegacao();
    // All the form's data-entry controls, unless the registry names its own.
    virtual void HabilitaCampos();
    virtual void DesabilitaCampos();
    virtual void LimpaCampos();

protected:
    // `nome` is the form's object name; `caption` its title.
    FormCadastro(QWidget* owner, const QString& nome, const QString& caption, const PalavrasCadastro& palavras);

    // ---- building, once, from the concrete form's constructor
    // The dataset over the table (`select` is fixed text) and its key column.
    void defineDados(const QString& nomeCds, const QString& select, const QString& campoChave);
    void defineOrigemChave(OrigemChave origem, const QString& gerador = {}, int tabelaRede = 0);
    // A bound edit in column 0 or 1 of the data area; `maxLen` 0 leaves the
    // length free.
    QLineEdit* criaEdit(const QString& nome, const QString& rotulo, const QString& campo, const BindOptions& opt = {},
                        int maxLen = 0, int coluna = 0);
    // A bound drop-down list.
    QComboBox* criaLista(const QString& nome, const QString& rotulo, const QString& campo, const QStringList& itens,
                         int coluna = 0);
    DataGrid* criaGrade(const QString& nome, const QList<GridColumn>& colunas);
    // First, prior, next and last record buttons (SbPrimeiro ... SbUltimo).
    void criaNavegacao();
    void defineChave(QLineEdit* edChave) { edChave_ = edChave; }
    // Buttons, opening of the dataset, browsing mode.  Throws DbError.
    void concluiMontagem();

    DataBinder* binder() const { return binder_; }
    DataGrid* grade() const { return grade_; }
    // The row of the data columns, for a registry's extra column (a photo ...).
    QHBoxLayout* colunas() const { return colunas_; }

    // ---- what a registry adds
    // Fills the new row (the dataset is appended and the key already set).
    virtual void novoRegistro() {}
    // After the mode changed to entering (inclusao) or altering.
    virtual void entrouEdicao(bool inclusao) {}
    virtual QWidget* campoFoco(bool inclusao) = 0;
    // The required fields, in the registry's order; a failure calls recusa().
    virtual bool verificaCampos() = 0;
    // Inside the saving transaction, before the row is posted: duplicate
    // checks and the like; false (after recusa()) stops the save.
    virtual bool antesDeGravar(Transaction& tr) { return true; }
    // After the row was written, inside the same transaction.
    virtual void depoisDeAplicar(Transaction& tr) {}
    // After a successful save (committed).
    virtual void depoisDeSalvar() {}
    // After the database refused a save (its message shown; the row is
    // being entered or altered again).
    virtual void gravacaoRecusada() {}
    // After the buttons followed a change of mode.
    virtual void modoAplicado(ModoCadastro modo) {}
    virtual Pergunta confirmacaoExclusao() = 0;
    // Inside the deleting transaction, before the row of key `chave` goes:
    // a refusal (DbError, its message shown) keeps a row others still need.
    virtual void antesDeExcluir(Transaction& tr, const QString& chave) {}
    virtual bool temPesquisa() const { return false; }
    // Opens the registry's search; the key chosen, or "".
    virtual QString pesquisa() { return {}; }

    // A failed check: the message (caption "Atenção ! ! ! ", stop icon), the
    // focus on `campo`, and false.
    bool recusa(QWidget* campo, const QString& mensagem);
    // Moves to the row whose key is exactly `chave` (as shown or stored).
    bool localizaChave(const QString& chave);
    // Highest value of `coluna` in `tabela` + 1 (1 for an empty table).
    int proximoSequencial(Transaction* tr);

    void done(int r) override;

    DataSet* cds_ = nullptr;
    QString campoChave_;
    QLineEdit* edChave_ = nullptr;

private:
    // Enter in a field: the next field, after the last one Salvar.
    void enterNoCampo(QWidget* campo);
    struct Instantaneo {
        DataSet::State estado = DataSet::Browse;
        int recNo = 0;
        QVariantList valores;
    };
    QPushButton* criaBotao(const QString& nome, const QString& caption, std::function<void()> acao);
    bool voltaEdicao(const Instantaneo& antes);
    void aplicaModo(ModoCadastro m);
    void focaCampo(QWidget* w);
    void mostraErro(const DbError& e, const QString& titulo);

    PalavrasCadastro palavras_;
    OrigemChave origem_ = OrigemChave::Digitada;
    QString gerador_;
    int tabelaRede_ = 0;
    std::optional<qint64> chaveProposta_;
    ModoCadastro modo_ = ModoCadastro::Navegacao;
    int tag_ = 0;
    DataBinder* binder_ = nullptr;
    DataGrid* grade_ = nullptr;
    QVBoxLayout* principal_ = nullptr;
    QHBoxLayout* colunas_ = nullptr;
    QFormLayout* area_[2] = {nullptr, nullptr};
    QHBoxLayout* botoes_ = nullptr;
    QList<QPushButton*> navegacao_;
    QPushButton* BtnIncluir = nullptr;
    QPushButton* BtnAlterar = nullptr;
    QPushButton* BtnExcluir = nullptr;
    QPushButton* BtnCancelar = nullptr;
    QPushButton* BtnPesquisa = nullptr;
    QPushButton* BtnSalvar = nullptr;
    QPushButton* BtnSair = nullptr;
};
