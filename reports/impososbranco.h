#pragma once
// Blank service order forms: the appliance order page with the shop's
// heading, address and messages, and underscore fields in place of every
// order and client value, printed straight to the text printer in as many
// copies as asked for.

#include <QDialog>
#include <optional>

class DadosLinha;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class TTextPrint;

// Largest number of copies one print accepts.
constexpr int kMaxCopiasOSBranco = 999;

// Sets `tp` up as the blank-form's TextPrint1 is designed: the order form's
// settings, but printing at once without preview and transliterating
// accents.
void ConfiguraTextPrintOSBranco(TTextPrint& tp);

// Places the blank page on the open job of `tp`.
void ImprimeFolhaOSBranco(TTextPrint& tp, const DadosLinha& config);

// Copies asked for by the typed text: empty or zero give 1; anything that is
// not a number from 1 to kMaxCopiasOSBranco gives nothing.
std::optional<int> CopiasOSBranco(const QString& texto);

class TFrmOSbranco : public QDialog {
    Q_OBJECT
public:
    explicit TFrmOSbranco(QWidget* owner = nullptr);

    QLabel* Label1;
    QLineEdit* edQTD;
    QPushButton* btImprimir;
    TTextPrint* TextPrint1;

    // Prints the copies asked for in edQTD.
    void btImprimirClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Whether the key goes on to the edit.
    bool edQTDKeyPress(QKeyEvent& tecla);
};
