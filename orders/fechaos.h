#pragma once
// The order closing at the counter: an open order is called up, its labour
// line priced, parts added as item lines (checked against the stock), a
// discount given by percent or by value, and the order closed with its
// payment form.  The closing is written only at Ok on the payment panel:
// the concluded flag, the solution date, the discount and the cash receipt
// commit together, so leaving earlier leaves the order open and untouched.
// Each item line is stored as soon as it is confirmed, and the order's
// total is summed again from its lines each time.

#include "regrasfechamento.h"

#include <QDialog>
#include <QHash>
#include <functional>
#include <optional>

class DataGrid;
class DataSet;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolButton;

class TFrmFechaOS : public QDialog {
    Q_OBJECT
public:
    // What the form is doing, which decides the controls that are open.
    enum class Estado {
        Entrada,    // waiting for an order number
        MaoDeObra,  // pricing the labour line of an order without one
        Item,       // adding item lines
        Desconto,   // typing the discount
        Pagamento,  // closing confirmed, waiting for the payment form
        Consulta,   // a concluded order called up with F2: shown, not changed
    };

    explicit TFrmFechaOS(QWidget* owner = nullptr);
    ~TFrmFechaOS() override;

    Estado estado() const { return estado_; }
    const DescontoOS& desconto() const { return desconto_; }
    // The order on screen (nullopt when none).
    const std::optional<OrdemFechamento>& ordem() const { return ordem_; }

    // ---- handlers
    void EdOrdemKeyPress();   // Enter in EdOrdem
    void SbOrdemClick();
    void FormKeyDown(int key); // F2, F3
    void EdProdutoKeyPress();  // Enter in EdProduto
    void SbProdutoClick();
    void EdQuantidadeKeyPress();
    void EdValorUniKeyPress();
    void EdDescKeyPress(QLineEdit* edit, int key); // Enter / Esc in a discount edit
    void BtnSalvarClick();
    // Budget or closing print; a closing print of an open order offers to
    // close it.
    void BtnImprimirClick();
    void BtnOkClick();
    void BtnExcAltProClick();
    void BtnCancelarClick();
    void BtnSairClick();
    // Enter: focus to the next control.
    void ProximoCampo(QWidget* de);
    QString textoStatus() const;

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void montaTela();
    QLineEdit* novoEdit(const QString& nome, bool somenteLeitura = false);
    QPushButton* novoBotao(const QString& nome, const QString& texto);

    // the order
    enum class Busca { Aberta, Qualquer };
    void consultaOrdem(const QString& numero, Busca busca);
    void pesquisaOrdem(Busca busca);
    void recarrega();
    void limpaValores();
    void mostraValores();
    void mostraCliente();
    void limpaCliente();

    // lines
    void NovoItem();
    void novaMaoDeObra(std::optional<qint64> valorUni);
    void mostraProduto(const ProdutoOS& p);
    // Saves the line being typed; false when it was refused (message shown).
    bool gravaLinha(FechamentoOS::Origem origem);
    void atualizaTotalLinha();

    // discount
    void abreDesconto();
    void fechaDesconto();
    void descontoDigitado(QLineEdit* edit);
    void mostraDesconto(QLineEdit* motor);
    bool recusaDesconto(DescontoOS::Veredito v);
    // The driving discount edit holds no amount: message, focus back to it.
    bool recusaNumeroDesconto();

    void entraEstado(Estado e);
    void status(const QString& texto);
    bool executa(const std::function<void()>& fn);

    Estado estado_ = Estado::Entrada;
    std::optional<OrdemFechamento> ordem_;
    DescontoOS desconto_;
    QLineEdit* motorDesconto_ = nullptr; // the discount edit being typed (its Tag)

    DataSet* cdsOrdemDet_ = nullptr;
    DataGrid* dgProduto_ = nullptr;
    QHash<QString, QWidget*> w_;
    QLineEdit *edOrdem_ = nullptr, *edCliente_ = nullptr, *edProduto_ = nullptr, *edDescricao_ = nullptr,
              *edQuantidade_ = nullptr, *edValorUni_ = nullptr, *edValorTot_ = nullptr, *edMaoObra_ = nullptr,
              *edTotProd_ = nullptr, *edValorTotal_ = nullptr, *edDescPer_ = nullptr, *edDescValor_ = nullptr;
    QToolButton *sbOrdem_ = nullptr, *sbProduto_ = nullptr;
    QPushButton *btnSalvar_ = nullptr, *btnCancelar_ = nullptr, *btnImprimir_ = nullptr, *btnExcAltPro_ = nullptr,
                *btnSair_ = nullptr, *btnOk_ = nullptr;
    QGroupBox* plForma_ = nullptr;
    QComboBox* cbForma_ = nullptr;
    QStatusBar* sbBarra_ = nullptr;
    QLabel* painel0_ = nullptr;
};
