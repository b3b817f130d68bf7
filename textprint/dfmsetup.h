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
