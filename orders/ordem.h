#pragma once
// The service order form: one order at a time on the tab "Ordem Serviço",
// its history note on "Histórico" and its documents on "Anexos".  The middle
// of the order tab holds one of four data panels chosen by
// CONFIGURACAO.TIPO: 1 appliances, 2 vehicles, 3 services with item lists,
// 4 appliances with budget and shelf location.
//
// Mode (Tag): 0 browsing, 1 including, 2 altering.  The form keeps only the
// order on screen in memory and moves between orders by key, so browsing a
// shop with hundreds of thousands of orders costs the same as a small one.

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <functional>

class DataBinder;
class DataGrid;
class DataSet;
class MemoLimitado;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QToolButton;
class QWidget;

class TDorvikTwain;
class TFrmScannerView;
class TTextPrint;

class TFrmOrdem : public QDialog {
    Q_OBJECT
public:
    explicit TFrmOrdem(QWidget* owner = nullptr);
    ~TFrmOrdem() override;

    int Tag() const { return tag_; }
    int tipo() const { return tipo_; }
    // Number of the order on screen (0 when none).
    int ordemAtual() const;
    QString textoPainel(int painel) const;

    // ---- order cycle
    void BtnIncluirClick();
    void BtnAlterarClick();
    void BtnSalvarClick();
    void BtnCancelarClick();
    void BtnExcluirClick();
    void BtnPesquisaClick();
    void SbPrimeiroClick();
    void SbAnteriorClick();
    void SbProximoClick();
    void SbUltimoClick();
    void btnAcessorioClick();
    // Prints the order on screen in the configured layout.
    void BtnImprimirClick();
    TTextPrint* TextPrint1() const { return textPrint1_; }
    void btnOkClick();

    // ---- entry rules
    void FormKeyDown(int key);
    // Enter: focus to the next control in tab order.
    void ProximoCampo(QWidget* de);
    void EdClienteKeyPress();
    void SbClienteClick();
    void EdSolucaoExit(QLineEdit* edit);

    // ---- items of the services panel (stored at once, with the order's total)
    void edCodProKeyPress();
    void edQtdKeyPress();
    // The typed quantity (blank or 0 is 1); false after refusing a text
    // that is no whole quantity.
    bool quantidadeDigitada(qint64& quantidade);
    // Enter saves the item; Esc goes back to the quantity.
    void edValUniKeyPress(int key);

    // ---- documents (scanned or attached pictures)
    // Scans a document; the picture waits in ArqImagem until the order is saved.
    void BtnScannerClick();
    // A scanned picture arrived: kept as a JPEG file and shown.
    void DorvikTwainTwainAcquire(TDorvikTwain* sender, int index, const QImage& image, bool& cancel);
    // Attaches a picture file to the order at once.
    void btnAnexarClick();
    // Shows every document of the order, one after the other.
    void btAnexoClick();
    void btnExtrairAxClick();
    void btnExcluirAxClick();
    void btnPesqAxClick();
    TDorvikTwain* DorvikTwain() const { return dorvikTwain_; }

    // ---- history and warranty returns
    void EdSerieExit(QLineEdit* edit);
    // Esc or Enter in the return reason; true when the key was taken.
    bool MemRetornoKeyPress(int key);
    void btIncHistClick();
    void btGraHistClick();
    void btCanHistClick();

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // screen
    void montaTela();
    QWidget* montaPainel01();
    QWidget* montaPainel02();
    QWidget* montaPainel03();
    QWidget* montaPainel04();
    QWidget* montaHistorico();
    QWidget* montaAnexos();
    QLineEdit* novoEdit(QWidget* pai, const QString& nome);
    QComboBox* novoCombo(QWidget* pai, const QString& nome, const QStringList& itens, bool editavel);
    QPushButton* novoBotao(QWidget* pai, const QString& nome, const QString& texto);
    void liga(QWidget* w, const QString& campo, bool maiusculas = false, const QString& mascara = QString());
    void ligaData(QLineEdit* edit, const QString& campo);
    void limitaTamanhos();

    // data
    void FormCreate();
    void abreOrdem(int numero);
    void aposMudarOrdem();
    void carregaAnexo(int numero);
    bool mostraCliente(int codigo);
    void limpaCliente();
    void copiaClienteAnexos();
    void mostraTituloHistorico();
    void preencheListas();
    QString configuracao(const QString& coluna) const;
    void apagaOrfaos(int numero);

    // modes
    void ModoEdicao();
    void ModoNavegacao();
    void HabilitaCampos();
    void DesabilitaCampos();
    void LimpaCampos();
    void painelStatus(int painel, const QString& texto);
    void entraAlteracaoRetorno();
    // The operation under way, kept by the form and published in Operacao.
    void defineOperacao(const QString& op);

    // items
    void aposMudarItem();
    void cancelaItemPendente();
    void novoItem();
    void abreItens(int numero);
    qint64 gravaItem(int numero);
    void totalMudou(qint64 soma);

    // the order's concluded flag and its solution date
    void concluidoMudou(QComboBox* combo);
    void marcaSolucao(bool concluido);

    // documents
    void pintaGridAnexo(DataGrid* grid);
    void abreDocumentos(int numero);
    // Gives up the scanned picture waiting for this order (its viewer closes
    // without asking).
    void descartaDigitalizacao();
    // Writes one document to `arquivo` and shows it modally; false when it
    // could not be shown (the user was told why).
    bool mostraDocumento(int numero, int nrdoc, const QString& arquivo);

    // Runs `fn` and shows a database failure instead of letting it escape.
    bool executa(const std::function<void()>& fn);

    int tag_ = 0;
    int tipo_ = 1;
    bool novaOrdem_ = false; // the order on screen is being included
    QString operacao_;
    TTextPrint* textPrint1_ = nullptr;
    QString operacaoHist_;
    QString historicoLido_; // the note as it was when its alteration began

    DataSet* cdsOrdem_ = nullptr;
    DataSet* cdsOrdemAnexo_ = nullptr;
    DataSet* cdsOrdemDet_ = nullptr;
    DataSet* cdsHistorico_ = nullptr;
    DataSet* cdsRetorno_ = nullptr;
    DataSet* cdsOrdemDoc_ = nullptr;
    TDorvikTwain* dorvikTwain_ = nullptr;
    DataBinder* bindOrdem_ = nullptr;
    DataBinder* bindAnexo_ = nullptr;
    DataBinder* bindHistorico_ = nullptr;
    DataBinder* bindRetorno_ = nullptr;
    DataBinder* bindItens_ = nullptr;

    QTabWidget* pgOrdem_ = nullptr;
    QWidget* tsOrdem_ = nullptr;
    QWidget* paineis_[4] = {};
    QHash<QString, QWidget*> w_; // controls by name
    QList<QLineEdit*> datas_;    // date edits (separators while typing)
    QList<QWidget*> proximo_;    // controls whose Enter moves on
    QStatusBar* sbBarra_ = nullptr;
    QLabel* painel0_ = nullptr;
    QLabel* painel1_ = nullptr;
    QGroupBox* plRetorno_ = nullptr;
    QWidget* plAcessorio_ = nullptr;
    MemoLimitado* memRetorno_ = nullptr;

    template <class T>
    T* c(const QString& nome) const { return qobject_cast<T*>(w_.value(nome)); }
};
