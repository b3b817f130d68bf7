#pragma once
// The print set-up dialog: printer, printer model, page range, preview and
// copies.

#include "tptypes.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TDFMsetup : public QDialog {
    Q_OBJECT
public:
    explicit TDFMsetup(QWidget* parent = nullptr);

    // Colours of the form and its labels.
    void setCores(const QColor& form, const QColor& fonte);

    // 0 "&Tudo" (pages 1-9999, boxes disabled), 1 "&Paginas".
    int selPag() const;
    void setSelPag(int index);

    TModelo modelo() const;
    void setModelo(TModelo m);

    // Makes the printer chosen in IMPRESSORAS the application's current
    // printer and selects the model its name asks for.
    void aplicaImpressora();

    // The job's own port, offered as the first entry of IMPRESSORAS (with the
    // queue the settings file binds it to); selected unless a queue was
    // chosen earlier in this run of the program.
    void setPorta(const QString& porta);
    // The spooler queue chosen in IMPRESSORAS; empty for the port entry.
    QString fila() const;

    QLabel* Titulo = nullptr;
    QComboBox* IMPRESSORAS = nullptr;
    QComboBox* MODELOS = nullptr;
    QGroupBox* SELPAG = nullptr;
    QRadioButton* TUDO = nullptr;
    QRadioButton* PAGINAS = nullptr;
    QLineEdit* PAGINI = nullptr;
    QLineEdit* PAGFIM = nullptr;
    QSpinBox* COPIAS = nullptr;
    QCheckBox* PREVIEW = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* CANCELAR = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QColor fonte_;
};
