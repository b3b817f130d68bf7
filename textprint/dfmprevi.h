#pragma once
// The preview of a text print job: the buffered pages as a paper image,
// with paging, zoom, print, set-up, save and load.

#include "pagerenderer.h"

#include <QDialog>

class QPushButton;
class QScrollArea;
class QSpinBox;
class TTextPrint;

class TDFMPrevi : public QDialog {
    Q_OBJECT
public:
    explicit TDFMPrevi(TTextPrint* owner, QWidget* parent = nullptr);

    int pagina() const { return pagina_; }
    int paginas() const { return paginas_; }
    double zoom() const { return zoom_; }
    QSize imageSize() const { return imageSize_; }
    const textprint::PageDrawing& pageImage() const { return drawing_; }

    // Zoom setting applied on show: 0 whole page, -1 page width, -2 100 %,
    // 1-400 that percentage, anything else 100 %.
    void setZoomInicial(int z) { zoomInicial_ = z; }
    void setRemalina(bool on) { remalina_ = on; }
    void setCores(const QColor& form, const QColor& fonte);

    void mostraPagina(int pagina);
    void setZoom(double z);
    void zoomCem();
    void zoomLargura();
    void zoomPagina();
    void acessoDireto();
    void imprimir();
    void setup();
    void salvar();
    void abrir();

    QScrollArea* Scroller = nullptr;
    QWidget* VISOR = nullptr;
    QPushButton* CEM = nullptr;
    QPushButton* LARGURA = nullptr;
    QPushButton* FULL = nullptr;
    QPushButton* PRIMEIRA = nullptr;
    QPushButton* ANTERIOR = nullptr;
    QPushButton* PROXIMA = nullptr;
    QPushButton* ULTIMA = nullptr;
    QPushButton* SETUP = nullptr;
    QPushButton* IMPRIMIR = nullptr;
    QPushButton* CANCELAR = nullptr;
    QPushButton* DIRETO = nullptr;
    QPushButton* SALVAR = nullptr;
    QPushButton* ABRIR = nullptr;
    QSpinBox* ZoomVisor = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    friend class PreviewPaintBox;
    bool usable(QPushButton* b) const;
    void leLayout();
    void render();
    void atualizaVisor();
    void atualizaTitulo();
    // Paints the page; `area` is the part of the paint box to paint.
    void paintVisor(QPainter& p, const QRect& area);
    void clickZoom(const QPoint& at, double delta);
    void rola(int dx, int dy);
    // The job was aborted under the preview (set-up cancelled, port test
    // aborted): nothing is left to show.
    bool fechaSeAbortado();

    TTextPrint* tp_;
    int pagina_ = 1;
    int paginas_ = 0;
    double zoom_ = 100.0;
    int zoomInicial_ = 100;
    bool remalina_ = false;
    bool shown_ = false;
    QSize imageSize_;
    textprint::PageDrawing drawing_;
    textprint::PageLook look_;
};
