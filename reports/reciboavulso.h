#pragma once
// Free receipts: a receipt for any payer and amount, stored in RECIBO with
// its audit row and printed twice on one page (first and second copy).

#include "rawprint.h"
#include "relatorio.h"

#include <QDate>
#include <QDateTime>
#include <QDialog>

class DataSet;
class MemoLimitado;
class CampoData;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

struct ReciboAvulso {
    int codigo = 0;
    QString cliente;   // the payer's name as typed
    qint64 valor = 0;  // cents
    QString historico; // what it is for
    QDate data;
    QString observacao;
};

// What stops a receipt from being issued: the message and the field.
struct FalhaRecibo {
    enum Campo { Nenhum, Cliente, Valor, Historico };
    Campo campo = Nenhum;
    QString mensagem;
    bool ok() const { return campo == Nenhum; }
};

// Checks the typed fields; the amount is the text of the amount edit.
// Fills `recibo` (but its code and date) when they pass.
FalhaRecibo ConfereRecibo(const QString& cliente, const QString& valor, const QString& historico,
                          ReciboAvulso* recibo);

// Stores the receipt (time `agora`, user `usuario`) and its audit row
// (`operacao`, "VRecibo", the code) in one transaction.  Throws DbError;
// nothing is stored then.
void GravaReciboAvulso(const ReciboAvulso& recibo, const QDateTime& agora, const QString& usuario,
                       const QString& operacao);

class TFrmReciboAvulso : public QDialog {
    Q_OBJECT
public:
    explicit TFrmReciboAvulso(QWidget* owner = nullptr);

    QLineEdit* edCodigo;
    QLineEdit* edCliente;
    QLineEdit* edValor;
    QLineEdit* edHistorico;
    CampoData* dtDataMov;
    MemoLimitado* meObservacao;
    QToolButton* SbVisualiza;
    QToolButton* SbImprime;
    QPushButton* BtnSair;

    QLabel* lbPendente; // tells of a stored receipt that did not print

    // The code of the receipt being typed (0 before one was taken).
    int codigo() const { return codigo_; }
    // The code of the receipt stored but not printed (0: none).  It stays
    // on screen, its fields locked, and the next preview or print shows
    // that receipt again: one payment never gets a second receipt.  A
    // receipt whose job is still in the spooler's queue stays so until the
    // queue completes it (the form then goes on to the next receipt); a
    // failure found later is told, and the receipt waits to be printed
    // again (its earlier job, if still queued, is withdrawn first).
    int reciboPendente() const { return pendente_; }
    // The job of the pending receipt still in a queue (0: none).
    int trabalhoNaFila() const { return trabalho_.job; }

    void SbVisualizaClick() { emite(relatorio::Saida::Visualizar); }
    void SbImprimeClick() { emite(relatorio::Saida::Imprimir); }

protected:
    void showEvent(QShowEvent* e) override;
    // Leaving with a stored receipt that did not print asks first.
    void reject() override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void novoRecibo();
    bool temDigitacao() const;
    void tomaCodigo();
    void emite(relatorio::Saida saida);
    // Runs the receipt `codigo` to `saida`; false, the receipt kept on
    // screen as pending, when it failed (told) or its print was cancelled.
    bool imprime(int codigo, relatorio::Saida saida);
    void marcaPendente(int codigo);

    void trabalhoTerminou(const QString& fila, int job, bool impresso);

    int codigo_ = 0;
    int pendente_ = 0;
    rawprint::JobOutcome trabalho_; // the pending receipt's job still in a queue
    bool mostrado_ = false;
};
